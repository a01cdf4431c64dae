// The 3D hierarchy held against a model of its own in glm, in double
// precision: a thousand entities under ten thousand random operations,
// across the render manager's real frame protocol.
#include "ROXRenderManagerFixture.h"

#include "NuMatrix.h"
#include "NuQuaternion.h"
#include "ROX3dEntity.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <vector>

namespace {

// Shared by the entity and model arrays and by the index ranges, so an index below this count is
// valid in both.
constexpr int EntityCount = 1000;
constexpr int OperationCount = 10000;
// Counts links from a root down, so the longest chain has nine entities. The bound keeps the
// recursion of Height and Follow shallow and limits how many matrix products lie between a root
// and a leaf.
constexpr int MaxDepth = 8;
// Near scales this by one plus the expected magnitude: an expected 0 may be off by 0.0001, an
// expected 99 by 0.01.
constexpr float Tolerance = 1e-4f;

// NuMatrix rows are the columns of the column-vector matrix: the same memory.
glm::dmat4 ToModel(const NuMatrix& m) { return glm::dmat4(glm::make_mat4(&m.Data[0][0])); }

// Indexing a glm matrix yields a column, which is an engine row here: 0 to 2 are the axes, scale
// included, and 3 is the position. The fourth component is dropped.
glm::dvec3 Row(const glm::dmat4& m, int row) { return glm::dvec3(m[row]); }

// The fourth component is rebuilt as 1 for the position and 0 for an axis, which keeps the matrix
// affine, so points still translate and directions do not.
void SetRow(glm::dmat4& m, int row, const glm::dvec3& value) { m[row] = glm::dvec4(value, row == 3 ? 1.0 : 0.0); }

// The engine receives the value rounded to float while the model goes on with the double, so the
// two differ slightly from the first step and have to be compared with a tolerance.
NuVector ToNu(const glm::dvec3& v)
{
    return NuVector(static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z));
}


// Within the tolerance relative to the expected magnitude.
bool Near(const glm::dmat4& actual, const glm::dmat4& expected)
{
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            if (std::fabs(actual[column][row] - expected[column][row]) >
                Tolerance * (1.0 + std::fabs(expected[column][row])))
                return false;
    return true;
}

// Uses the same relative measure as Near, so a failed matrix shows a figure above Tolerance and
// the message tells a rounding drift from a wrong result.
double Deviation(const glm::dmat4& actual, const glm::dmat4& expected)
{
    double worst = 0.0;
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            worst = std::max(worst, std::fabs(actual[column][row] - expected[column][row]) /
                                        (1.0 + std::fabs(expected[column][row])));
    return worst;
}

// What the engine should hold for one entity.
struct ModelEntity {
    // An index into m_Model and m_Entities alike, with -1 for a root. It has to agree with the
    // parent's Children list, since Depth walks up through one and Follow walks down through the
    // other.
    int Parent = -1;
    std::vector<int> Children;
    // World equals the parent's World times Local, the parent on the left. Whichever of the two is
    // set, the other is derived from it at once.
    glm::dmat4 Local{1.0};
    glm::dmat4 World{1.0};
};

// Pairs engine entities with model entities by index: m_Entities[i] and m_Model[i] stand for the
// same node. The test makes a change on both sides and then compares them, so the engine's results
// are not used to predict the outcome of an operation.
class ROX3dEntityReferenceTest : public ROXRenderManagerFixture
{
protected:
    void SetUp() override
    {
        ROXRenderManagerFixture::SetUp();
        for (int index = 0; index < EntityCount; ++index) {
            m_Entities.push_back(ROX3dEntity::Cast(m_Context->CreateObject(ROX3dEntity::m_ClassID)));
            // A fatal failure in SetUp keeps the test body from running, so the body can use the
            // pointers without checking them.
            ASSERT_NE(m_Entities.back(), nullptr);
        }
        // The model starts as parentless entities with identity matrices, so a freshly created
        // engine entity has to start the same way for the first comparisons to hold.
        m_Model.resize(EntityCount);
    }

    // Counts the ancestors, 0 for a root. The walk ends because the test does not record a parent
    // that would close a cycle.
    int Depth(int index) const
    {
        int depth = 0;
        for (int parent = m_Model[index].Parent; parent >= 0; parent = m_Model[parent].Parent)
            ++depth;
        return depth;
    }
    // Counts the links down to the deepest descendant, 0 for a leaf. Together with Depth it tells
    // how deep a whole subtree would reach under a new parent.
    int Height(int index) const
    {
        int height = 0;
        for (int child : m_Model[index].Children)
            height = std::max(height, 1 + Height(child));
        return height;
    }
    // The walk starts at the candidate itself, so an entity counts as its own descendant and
    // making it its own parent is expected to be refused as well.
    bool IsDescendant(int candidate, int ancestor) const
    {
        for (int at = candidate; at >= 0; at = m_Model[at].Parent)
            if (at == ancestor)
                return true;
        return false;
    }
    // A point given in the space of a referential entity, or in world space for -1.
    glm::dvec3 InWorld(int referential, const glm::dvec3& point) const
    {
        // The 1 in the fourth component makes the referential's position count. Steps and axes go
        // through a 3 by 3 matrix instead, which leaves the position out.
        return referential >= 0 ? glm::dvec3(m_Model[static_cast<size_t>(referential)].World * glm::dvec4(point, 1.0))
                                : point;
    }
    glm::dmat4 ParentWorld(int index) const
    {
        const int parent = m_Model[index].Parent;
        // The identity for a root makes its Local equal to its World, so callers need no separate
        // case.
        return parent >= 0 ? m_Model[parent].World : glm::dmat4(1.0);
    }

    // The model's three update routines: a new world for the entity, whose
    // children either keep their place or follow; every entity the walk
    // reaches is marked moved.
    void WorldChanged(int index, const glm::dmat4& world, int keepChildren)
    {
        // Say a parent moves from x 1 to x 4 with a child at world x 3, local x 2. If the children
        // keep their place, the child's local becomes -1 and its world stays 3; otherwise its
        // local stays 2 and its world becomes 6. A child that keeps its place is not marked moved,
        // and its own descendants need no update.
        ModelEntity& entity = m_Model[index];
        entity.World = world;
        entity.Local = glm::inverse(ParentWorld(index)) * world;
        m_Moved.insert(index);
        for (int child : entity.Children) {
            if (keepChildren)
                m_Model[child].Local = glm::inverse(world) * m_Model[child].World;
            else
                Follow(child);
        }
    }
    void LocalChanged(int index, const glm::dmat4& local, int keepChildren)
    {
        // Goes through the world matrix so that the children and the moved set are handled in one
        // place; WorldChanged then derives Local again from that world.
        WorldChanged(index, ParentWorld(index) * local, keepChildren);
    }
    void Follow(int index)
    {
        // World has to be written before the recursion, since each child reads it through
        // ParentWorld. Local stays as it was, which is what following means.
        ModelEntity& entity = m_Model[index];
        entity.World = ParentWorld(index) * entity.Local;
        m_Moved.insert(index);
        for (int child : entity.Children)
            Follow(child);
    }

    static glm::dmat4 WithPosition(glm::dmat4 m, const glm::dvec3& position)
    {
        // The matrix is taken by value, so the caller's model keeps its old matrix until
        // WorldChanged stores the new one.
        SetRow(m, 3, position);
        return m;
    }
    static glm::dmat4 WithScale(glm::dmat4 m, const glm::dvec3& scale)
    {
        // Sets the axis lengths instead of multiplying them: an axis of length 2 given the scale
        // 1.2 ends at 1.2. A zero axis has no direction to normalize, so the lengths have to stay
        // above zero. The position row is left alone.
        for (int axis = 0; axis < 3; ++axis)
            SetRow(m, axis, glm::normalize(Row(m, axis)) * scale[axis]);
        return m;
    }
    static glm::dvec3 ScaleOf(const glm::dmat4& m)
    {
        // Lengths carry no sign, so a mirrored axis reads as positive. WithScale keeps the
        // directions, so putting these lengths back restores the mirrored matrix too.
        return glm::dvec3(glm::length(Row(m, 0)), glm::length(Row(m, 1)), glm::length(Row(m, 2)));
    }

    // The assertions are fatal, but they return from this helper alone; the caller has to ask
    // HasFatalFailure to stop the test.
    void ExpectEntityMatchesModel(int index)
    {
        ROX3dEntity* entity = m_Entities[static_cast<size_t>(index)];
        const ModelEntity& model = m_Model[static_cast<size_t>(index)];
        ASSERT_EQ(entity->GetParent(), model.Parent >= 0 ? m_Entities[static_cast<size_t>(model.Parent)] : nullptr)
            << index;
        const glm::dmat4 world = ToModel(entity->GetWorldMatrix());
        ASSERT_TRUE(Near(world, model.World)) << "world of " << index << " off by " << Deviation(world, model.World)
                                              << " depth " << Depth(index);
        // Takes the parent's matrix from the engine, not from the model, so this checks that the
        // engine's own world and local matrices agree with each other, apart from any drift
        // against the model.
        const glm::dmat4 parentWorld =
            model.Parent >= 0 ? ToModel(m_Entities[static_cast<size_t>(model.Parent)]->GetWorldMatrix()) : glm::dmat4(1.0);
        ASSERT_TRUE(Near(world, parentWorld * ToModel(entity->GetLocalMatrix()))) << "world = parent o local, " << index;
        // The cached inverse is that of the world matrix the entity holds now.
        ASSERT_TRUE(Near(ToModel(entity->GetInverseWorldMatrix()), glm::inverse(world))) << "inverse of " << index;
    }

    std::vector<ROX3dEntity*> m_Entities;
    std::vector<ModelEntity> m_Model;
    // Indices of the entities moved since the last pre-process. At the end of a frame the set is
    // compared with the moved flag in both directions, so a flag too many fails just as a missing
    // one does.
    std::set<int> m_Moved;
};

TEST_F(ROX3dEntityReferenceTest, RandomHierarchyFollowsItsModelAcrossFrames)
{
    // The fixed seed repeats the same run with the same standard library, so the operation number
    // in a failure trace can be reached again.
    std::mt19937 random(20261219);
    std::uniform_int_distribution<int> anyEntity(0, EntityCount - 1);
    std::uniform_int_distribution<int> anyOperation(0, 7);
    std::uniform_real_distribution<double> coordinate(-10.0, 10.0);
    // Staying well above zero keeps the axes from collapsing, which the inverses taken by the
    // model and by the checks depend on.
    std::uniform_real_distribution<double> factor(0.7, 1.4);
    std::uniform_real_distribution<double> angle(-3.0, 3.0);
    const auto vector = [&] { return glm::dvec3(coordinate(random), coordinate(random), coordinate(random)); };
    // About one call in three picks an entity; the others give -1 and a null pointer, meaning
    // world space. The pick can be the entity being changed or one of its descendants, so the
    // expected values have to be computed from the model before WorldChanged alters it.
    const auto referentialOf = [&](int& index) -> OX3dEntity* {
        index = random() % 3 == 0 ? anyEntity(random) : -1;
        return index >= 0 ? m_Entities[static_cast<size_t>(index)] : nullptr;
    };

    // A few entities keep the matrix they had when the frame began.
    std::vector<int> keepers;
    // Picks 50 entities, and sets the flag before the first pre-process so that the first frame is
    // already covered.
    for (int index = 0; index < EntityCount; index += 20) {
        keepers.push_back(index);
        m_Entities[static_cast<size_t>(index)]->SetEntityFlags(OX_3DENTITY_KEEPSLASTFRAMEMATRIX);
    }
    // The identity is right for the first frame because nothing has moved when it begins; later
    // frames overwrite the keepers' entries.
    std::vector<glm::dmat4> frameStart(EntityCount, glm::dmat4(1.0));
    m_Manager->PreProcess();

    int refused = 0;
    for (int operation = 0; operation < OperationCount; ++operation) {
        const int index = anyEntity(random);
        ROX3dEntity* entity = m_Entities[static_cast<size_t>(index)];
        ModelEntity& model = m_Model[static_cast<size_t>(index)];
        const int keepChildren = static_cast<int>(random() % 2);
        int referential = -1;
        // Eight equally likely kinds: 0 to 6 have a case of their own, and 7 falls to the default.
        const int kind = anyOperation(random);
        SCOPED_TRACE(testing::Message() << "operation " << operation << " kind " << kind << " keep " << keepChildren);
        switch (kind) {
        case 0: { // parenting, refused for cycles and past the depth the test allows
            // One time in four the entity is detached and becomes a root.
            const int parent = random() % 4 == 0 ? -1 : anyEntity(random);
            const int keepWorld = static_cast<int>(random() % 2);
            OX3dEntity* target = parent >= 0 ? m_Entities[static_cast<size_t>(parent)] : nullptr;
            if (parent >= 0 && IsDescendant(parent, index)) {
                // The model is left untouched here, so the comparison after the switch also shows
                // that a refused call changed neither the parent nor the matrices.
                EXPECT_EQ(entity->SetParent(target, keepWorld), 0);
                ++refused;
                break;
            }
            // Under a parent at depth 5, an entity of height 2 reaches 5 + 1 + 2 = 8 and is
            // accepted; one of height 3 would reach 9 and is skipped on both sides.
            if (parent >= 0 && Depth(parent) + 1 + Height(index) > MaxDepth)
                break;
            if (parent == model.Parent)
                break;
            ASSERT_EQ(entity->SetParent(target, keepWorld), 1);
            // The entity has to leave the old parent's list before Parent is overwritten, because
            // that index is what finds the list.
            if (model.Parent >= 0) {
                auto& siblings = m_Model[static_cast<size_t>(model.Parent)].Children;
                siblings.erase(std::find(siblings.begin(), siblings.end(), index));
            }
            model.Parent = parent;
            if (parent >= 0)
                m_Model[static_cast<size_t>(parent)].Children.push_back(index);
            // Keeping the world changes just the local matrix and marks nothing as moved.
            // Otherwise the local matrix is kept, and the entity and its whole subtree take new
            // places.
            if (keepWorld)
                model.Local = glm::inverse(ParentWorld(index)) * model.World;
            else
                Follow(index);
            break;
        }
        case 1: { // a move, in world space or a referential's
            const glm::dvec3 position = vector();
            OX3dEntity* frame = referentialOf(referential);
            // Read before the model changes: with the entity as its own referential, the point is
            // meant in the space it had before the move.
            const glm::dvec3 world = InWorld(referential, position);
            const NuVector given = ToNu(position);
            entity->SetPosition(&given, frame, keepChildren);
            WorldChanged(index, WithPosition(model.World, world), keepChildren);
            break;
        }
        case 2: { // a translation
            const glm::dvec3 step = vector() * 0.1;
            OX3dEntity* frame = referentialOf(referential);
            // The 3 by 3 part turns and scales the step without adding the referential's position.
            // With a referential at x 10 scaled by 2, a step of 1 along x becomes 2 in the world,
            // not 12.
            const glm::dvec3 world =
                frame ? glm::dmat3(m_Model[static_cast<size_t>(referential)].World) * step : step;
            const NuVector given = ToNu(step);
            entity->Translate(&given, frame, keepChildren);
            WorldChanged(index, WithPosition(model.World, Row(model.World, 3) + world), keepChildren);
            break;
        }
        case 3: { // a turn about an axis, turned into world space by the referential
            const glm::dvec3 axis = vector() + glm::dvec3(0.0, 0.0, 0.5);
            const double turn = angle(random);
            OX3dEntity* frame = referentialOf(referential);
            const glm::dvec3 worldAxis =
                frame ? glm::dmat3(m_Model[static_cast<size_t>(referential)].World) * axis : axis;
            const NuVector given = ToNu(axis);
            entity->Rotate(&given, static_cast<float>(turn), frame, keepChildren);
            // Multiplying from the left turns the axes about a world axis. It would also swing the
            // position about the world origin, so the old position is put back and the entity
            // turns in place.
            const glm::dmat4 rotation = glm::rotate(glm::dmat4(1.0), turn, glm::normalize(worldAxis));
            WorldChanged(index, WithPosition(rotation * model.World, Row(model.World, 3)), keepChildren);
            break;
        }
        case 4: { // LookAt, the target anywhere, behind included
            const glm::dvec3 point = vector();
            OX3dEntity* frame = referentialOf(referential);
            const glm::dvec3 target = InWorld(referential, point);
            const NuVector given = ToNu(point);
            entity->LookAt(&given, frame, keepChildren);
            const glm::dvec3 direction = glm::normalize(target - Row(model.World, 3));
            // Looking along +z gives right (1, 0, 0) and up (0, 1, 0). For a sloping direction
            // both vectors come out shorter than 1, which does no harm because WithScale
            // normalizes them.
            glm::dvec3 right = glm::cross(glm::dvec3(0.0, 1.0, 0.0), direction);
            glm::dvec3 up = glm::cross(direction, right);
            // An entity that is upside down stays so instead of rolling over. Both axes are
            // negated together, which keeps the handedness.
            if (glm::dot(up, Row(model.World, 1)) < 0.0) {
                right = -right;
                up = -up;
            }
            glm::dmat4 world = model.World;
            // The lengths have to be read before the three axes are replaced, or the old scale
            // would be lost.
            const glm::dvec3 scale = ScaleOf(world);
            SetRow(world, 0, right);
            SetRow(world, 1, up);
            SetRow(world, 2, direction);
            WorldChanged(index, WithScale(world, scale), keepChildren);
            break;
        }
        case 5: { // a scale of the world or of the local axes
            const glm::dvec3 scale(factor(random), factor(random), factor(random));
            // The two differ under a scaled parent: one sets the axis lengths of the local matrix,
            // the other those of the world matrix, from which a new local is derived.
            const int local = static_cast<int>(random() % 2);
            const NuVector given = ToNu(scale);
            entity->SetScale(&given, keepChildren, local);
            if (local)
                LocalChanged(index, WithScale(model.Local, scale), keepChildren);
            else
                WorldChanged(index, WithScale(model.World, scale), keepChildren);
            break;
        }
        case 6: { // a quaternion, keeping the local scale or not
            const glm::dvec3 axis = glm::normalize(vector() + glm::dvec3(0.0, 0.5, 0.0));
            // The factor makes the quaternion other than unit length on purpose; the expected
            // rotation is built from the normalized one, so its length must not show up as scale.
            const glm::dquat turn = glm::angleAxis(angle(random), axis) * factor(random);
            const int keepScale = static_cast<int>(random() % 2);
            OX3dEntity* frame = referentialOf(referential);
            const NuQuaternion given(static_cast<float>(turn.x), static_cast<float>(turn.y),
                                     static_cast<float>(turn.z), static_cast<float>(turn.w));
            // Saved now because WorldChanged below replaces the local matrix with one whose scale
            // comes from the new rotation.
            const glm::dvec3 localScale = ScaleOf(model.Local);
            entity->SetQuaternion(&given, frame, keepChildren, keepScale);
            // The conjugate is needed because the engine's quaternion turns in the opposite sense
            // to glm's for the same four numbers.
            glm::dmat4 rotation = glm::mat4_cast(glm::conjugate(glm::normalize(turn)));
            if (frame)
                rotation = m_Model[static_cast<size_t>(referential)].World * rotation;
            // The rotation may carry the referential's scale and position. The position is
            // replaced by the entity's own; the scale stays unless the old local lengths are put
            // back by the second update.
            WorldChanged(index, WithPosition(rotation, Row(model.World, 3)), keepChildren);
            if (keepScale)
                LocalChanged(index, WithScale(model.Local, localScale), keepChildren);
            break;
        }
        default: { // a whole local matrix
            glm::dmat4 local = glm::rotate(glm::dmat4(1.0), angle(random), glm::normalize(vector() + glm::dvec3(0.5)));
            local = WithScale(WithPosition(local, vector()), glm::dvec3(factor(random), factor(random), factor(random)));
            NuMatrix given;
            for (int column = 0; column < 4; ++column)
                for (int row = 0; row < 4; ++row)
                    given.Data[column][row] = static_cast<float>(local[column][row]);
            entity->SetLocalMatrix(given, keepChildren);
            // Uses the matrix already rounded to float, so the model starts from the very numbers
            // the engine was given.
            LocalChanged(index, ToModel(given), keepChildren);
            break;
        }
        }
        // After each step just the entity and its direct children are compared, which stays cheap;
        // deeper descendants and the rest wait for the full check at the end of the frame.
        ExpectEntityMatchesModel(index);
        for (int child : model.Children)
            ExpectEntityMatchesModel(child);
        if (HasFatalFailure())
            return;

        // Every 25 operations a frame ends: the moved list holds exactly what
        // moved, the post-process marks it and the pre-process lets go of it.
        if (operation % 25 == 24) {
            // The last operation, 9999, leaves 24 when divided by 25, so the run ends on a full
            // check, after 400 frames.
            for (int checked = 0; checked < EntityCount; ++checked) {
                ExpectEntityMatchesModel(checked);
                const uint32_t state = m_Entities[static_cast<size_t>(checked)]->GetStateFlags();
                ASSERT_EQ((state & OX_3DENTITY_STATE_MOVED) != 0, m_Moved.count(checked) == 1) << checked;
            }
            // The kept matrix has to stay at the value from the start of the frame, however often
            // the entity moved since.
            for (int keeper : keepers)
                ASSERT_TRUE(Near(ToModel(m_Entities[static_cast<size_t>(keeper)]->GetLastFrameMatrix()),
                                 frameStart[static_cast<size_t>(keeper)]))
                    << "last frame of " << keeper;
            m_Manager->PostProcess();
            m_Manager->PreProcess();
            m_Moved.clear();
            // Single precision drifts from the model over thousands of steps:
            // each frame the model starts again from what the engine holds.
            for (int rebased = 0; rebased < EntityCount; ++rebased)
                m_Model[static_cast<size_t>(rebased)].World =
                    ToModel(m_Entities[static_cast<size_t>(rebased)]->GetWorldMatrix());
            // Needs a loop of its own: a parent can have a higher index than its child, so the
            // world matrices all have to be renewed before a local is derived from them.
            for (int rebased = 0; rebased < EntityCount; ++rebased)
                m_Model[static_cast<size_t>(rebased)].Local =
                    glm::inverse(ParentWorld(rebased)) * m_Model[static_cast<size_t>(rebased)].World;
            for (int checked = 0; checked < EntityCount; ++checked)
                ASSERT_EQ(m_Entities[static_cast<size_t>(checked)]->GetStateFlags() &
                              (OX_3DENTITY_STATE_MOVED | OX_3DENTITY_STATE_MOVEDMARK),
                          0u)
                    << checked;
            for (int keeper : keepers) {
                // Taken after the rebase, so it holds the engine's own matrix at the start of the
                // new frame.
                frameStart[static_cast<size_t>(keeper)] = m_Model[static_cast<size_t>(keeper)].World;
                // Compared for equality, without the tolerance: the pre-process has to have stored
                // the current world matrix itself.
                EXPECT_EQ(m_Entities[static_cast<size_t>(keeper)]->GetLastFrameMatrix(),
                          m_Entities[static_cast<size_t>(keeper)]->GetWorldMatrix());
            }
        }
    }
    // Without this, a run that happened to try no cycle would pass and prove nothing about the
    // refusal.
    EXPECT_GT(refused, 0) << "cycles were tried";
}

} // namespace
