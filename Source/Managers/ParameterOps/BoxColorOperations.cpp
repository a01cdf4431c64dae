// Box, colour and Euler-angle results, the quaternion component setters and
// the material's specular power.
#include <algorithm>

#include "NuRandom.h"
#include "OX3dEntity.h"
#include "OXLight.h"
#include "OXMaterial.h"
#include "OXMesh.h"
#include "OperandAccess.h"
#include "OperationMath.h"
#include "ParameterOperationFunctions.h"

namespace {

// The limit is one-sided: 1.3 becomes 1, while a negative value passes through as it is. A NaN
// also passes, because its comparison with 1 is false.
float CapAtOne(float value) { return value > 1.0f ? 1.0f : value; }
// The mirror of CapAtOne, with no upper limit. Subtraction uses this one and the other colour
// results cap at 1, so neither helper alone keeps a component within 0 to 1.
float FloorAtZero(float value) { return value < 0.0f ? 0.0f : value; }

// Shared body of the four colour setters, which pass component 0 to 3 for red, green, blue and
// alpha. The index is applied to the address of r, so the four floats must lie in that order
// without gaps. There is no range check here; the callers pass constants.
void SetColorComponent(OXParameterOut* result, OXParameterIn* first, OXParameterIn* second, int component)
{
    // The change is made on a local copy, so the operand itself keeps its colour and the three
    // other components reach the result unchanged, even above 1.
    NuColor color = CopyOperand<NuColor>(first);
    (&color.r)[component] = CapAtOne(ReadFloat(second));
    // The new component was capped at 1 but has no floor: setting 1.7 stores 1, and setting -0.5
    // stores -0.5.
    WriteResult(result, color);
}

// Shared body of the four quaternion setters, with component 0 to 3 standing for x, y, z and w.
// The value is stored without any limit, unlike a colour component.
void SetQuaternionComponent(OXParameterOut* result, OXParameterIn* first, OXParameterIn* second, int component)
{
    NuQuaternion quaternion = CopyOperand<NuQuaternion>(first);
    quaternion[component] = ReadFloat(second);
    // The quaternion is not renormalised. Setting x to 1 on (0, 0, 0, 1) writes (1, 0, 0, 1),
    // whose length is about 1.414, so a script that needs a pure rotation has to normalise
    // afterwards.
    WriteResult(result, quaternion);
}

// A packed ARGB value, each channel scaled by 1/255.
NuColor UnpackColor(uint32_t argb)
{
    // 0x80FF4000 unpacks to red 255, green 64, blue 0 and alpha 128, which become about 1.0,
    // 0.251, 0 and 0.502. Alpha sits in the top byte of the packed value but goes last in the
    // NuColor.
    constexpr float scale = 0.003921569f;
    return NuColor(static_cast<float>((argb >> 16) & 0xFF) * scale, static_cast<float>((argb >> 8) & 0xFF) * scale,
                   static_cast<float>(argb & 0xFF) * scale, static_cast<float>((argb >> 24) & 0xFF) * scale);
}

// The mesh leaves the index check to its caller: an index outside the
// vertices is treated as a missing mesh.
OXMesh* MeshWithVertex(OXContext* context, OXParameterIn* first, int32_t vertex)
{
    OXMesh* mesh = ReadObject<OXMesh>(context, first);
    // The null test must come first, since GetVertexCount is called on the mesh. The upper bound
    // is exclusive: with 8 vertices, 7 is accepted while 8 and -1 give null. Callers then need a
    // single null test to cover both a missing mesh and a bad index.
    return mesh && vertex >= 0 && vertex < mesh->GetVertexCount() ? mesh : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// Boxes

// The intersection; disjoint boxes give a box whose Max is below its Min.
void OpAddition_Box_Box_Box(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    // The first box is a working copy that gets narrowed axis by axis; the second is only compared
    // against.
    NuBbox box = ReadBox(first);
    const NuBbox other = ReadBox(second);
    for (int axis = 0; axis < 3; ++axis) {
        // The lower Max and the higher Min win on each axis. Spans 0 to 4 and 2 to 6 give 2 to 4.
        // Disjoint spans 0 to 1 and 3 to 4 give Max 1 and Min 3, and nothing here turns that into
        // an empty box, so a user of the result has to test for it.
        if (other.Max[axis] < box.Max[axis])
            box.Max[axis] = other.Max[axis];
        if (other.Min[axis] > box.Min[axis])
            box.Min[axis] = other.Min[axis];
    }
    WriteResult(result, box);
}

// The smallest box holding both.
void OpSubtraction_Box_Box_Box(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    NuBbox box = ReadBox(first);
    const NuBbox other = ReadBox(second);
    for (int axis = 0; axis < 3; ++axis) {
        // The comparisons are those of the intersection turned round, so a gap between the boxes
        // is included: 0 to 1 and 3 to 4 give 0 to 4. An inverted box gets no special case: Min 3
        // and Max 1 joined with 5 to 6 gives 3 to 6.
        if (other.Max[axis] > box.Max[axis])
            box.Max[axis] = other.Max[axis];
        if (other.Min[axis] < box.Min[axis])
            box.Min[axis] = other.Min[axis];
    }
    WriteResult(result, box);
}

// When the operand yields no entity nothing is written, so the result keeps its previous content
// instead of becoming an empty box. The hierarchical form below does the same.
void OpGetBoundingBox_Box_3DEntity(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    if (OX3dEntity* entity = ReadObject<OX3dEntity>(context, first))
        WriteResult(result, entity->GetBoundingBox(0));
}

void OpGetHierarchicalBoundingBox_Box_3DEntity(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                               OXParameterIn*)
{
    if (OX3dEntity* entity = ReadObject<OX3dEntity>(context, first))
        WriteResult(result, entity->GetHierarchicalBox(0));
}

void OpGetBoundingBox_Box_Mesh(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    OXMesh* mesh = ReadObject<OXMesh>(context, first);
    // Two things can be absent here, the mesh and its box. The conditional folds both into one
    // null pointer, so the box is dereferenced only when it exists.
    if (const NuBbox* box = mesh ? mesh->GetLocalBox() : nullptr)
        WriteResult(result, *box);
}

// ---------------------------------------------------------------------------
// Colours: every component, alpha included, takes part.

void OpAddition_Color_Color_Color(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    const OperandPair<NuColor> c = CopyOperands<NuColor>(first, second);
    // Each sum is capped on its own, so a bright channel saturates without dimming the others: 0.7
    // + 0.6 gives 1, while 0.2 + 0.3 stays 0.5. Two opaque colours stay opaque, as alpha 1 + 1 is
    // capped to 1.
    WriteResult(result, NuColor(CapAtOne(c.a.r + c.b.r), CapAtOne(c.a.g + c.b.g), CapAtOne(c.a.b + c.b.b),
                                CapAtOne(c.a.a + c.b.a)));
}

void OpSubtraction_Color_Color_Color(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    const OperandPair<NuColor> c = CopyOperands<NuColor>(first, second);
    // Alpha is subtracted like the rest, so two opaque colours leave alpha 0. A script that wants
    // a visible difference has to set alpha again.
    WriteResult(result, NuColor(FloorAtZero(c.a.r - c.b.r), FloorAtZero(c.a.g - c.b.g), FloorAtZero(c.a.b - c.b.b),
                                FloorAtZero(c.a.a - c.b.a)));
}

// The operand order is fixed by the signature: the factor comes first and the colour second. Alpha
// is scaled too, so a factor of 0.5 also halves the opacity. A negative factor gives negative
// components, since there is only an upper cap.
void OpMultiplication_Color_Float_Color(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    const float f = ReadFloat(first);
    const NuColor c = CopyOperand<NuColor>(second);
    WriteResult(result, NuColor(CapAtOne(f * c.r), CapAtOne(f * c.g), CapAtOne(f * c.b), CapAtOne(f * c.a)));
}

void OpInverse_Color_Color(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    const NuColor c = CopyOperand<NuColor>(first);
    // An opaque colour comes out with alpha 0. Nothing is clamped, so a component of 1.5 becomes
    // -0.5, and inverting twice returns the input apart from rounding.
    WriteResult(result, NuColor(1.0f - c.r, 1.0f - c.g, 1.0f - c.b, 1.0f - c.a));
}

// This setter and the next three differ only in the component index they hand to
// SetColorComponent.
void OpSetRed_Color_Color_Float(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    SetColorComponent(result, first, second, 0);
}

void OpSetGreen_Color_Color_Float(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    SetColorComponent(result, first, second, 1);
}

void OpSetBlue_Color_Color_Float(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    SetColorComponent(result, first, second, 2);
}

void OpSetAlpha_Color_Color_Float(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    SetColorComponent(result, first, second, 3);
}

void OpRandom_Color(OXContext*, OXParameterOut* result, OXParameterIn*, OXParameterIn*)
{
    // The draws are separate statements because C++ leaves the order of constructor arguments
    // open; this way red, green and blue take successive numbers in a fixed order. A draw of 16384
    // gives 0.5, and the largest draw, 32767, stays just below 1.
    const float r = static_cast<float>(NuRand()) / 32768.0f;
    const float g = static_cast<float>(NuRand()) / 32768.0f;
    const float b = static_cast<float>(NuRand()) / 32768.0f;
    // Alpha is fixed at 1 and uses no draw.
    WriteResult(result, NuColor(r, g, b, 1.0f));
}

// The ramp runs red, yellow, green, cyan, blue, magenta and back to red;
// below 0 it continues from magenta.
void OpRainbowColor_Color_Float_Float(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    // The slopes are the inverses of the segment widths: 1/0.15 for the four short segments and
    // 1/0.2 for the two long ones. Changing a boundary without its slope would make the colour
    // jump there.
    constexpr float steep = 6.6666665f;
    constexpr float gentle = 5.0f;
    const float t = ReadFloat(first);
    const float k = ReadFloat(second);
    float red, green, blue;
    // Each segment moves one channel while the two others stay at 0 or 1. For t = 0.225 the second
    // branch gives red 1 - 0.075 * 6.67 = 0.5 with green 1, halfway from yellow to green.
    if (t >= 0.0f && t < 0.15f) {
        red = 1.0f, green = t * steep, blue = 0.0f;
    } else if (t >= 0.15f && t < 0.3f) {
        red = 1.0f - (t - 0.15f) * steep, green = 1.0f, blue = 0.0f;
    } else if (t >= 0.3f && t < 0.5f) {
        red = 0.0f, green = 1.0f, blue = (t - 0.3f) * gentle;
    } else if (t >= 0.5f && t < 0.65f) {
        red = 0.0f, green = 1.0f - (t - 0.5f) * steep, blue = 1.0f;
    } else if (t >= 0.65f && t < 0.85f) {
        red = (t - 0.65f) * gentle, green = 0.0f, blue = 1.0f;
    } else {
        // This branch takes 0.85 and above as well as anything below 0. The min stops values past
        // 1 at pure red; for t = -0.1 blue works out near 7.3, and the cap below brings it to 1
        // when k is 1.
        red = 1.0f, green = 0.0f, blue = 1.0f - (std::min(t, 1.0f) - 0.85f) * steep;
    }
    // The brightness k is applied before the cap, so k = 2 pushes half-lit channels to full and
    // flattens the ramp, while k = 0.5 dims it evenly. Alpha does not depend on k.
    WriteResult(result, NuColor(CapAtOne(red * k), CapAtOne(green * k), CapAtOne(blue * k), 1.0f));
}

// This getter, the four material getters after it and the light getter leave the result untouched
// when their object is missing, so a stale value can remain there.
void OpGetDiffuseColor_Color_Material(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    if (OXMaterial* material = ReadObject<OXMaterial>(context, first))
        WriteResult(result, material->GetDiffuse());
}

void OpGetAmbientColor_Color_Material(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    if (OXMaterial* material = ReadObject<OXMaterial>(context, first))
        WriteResult(result, material->GetAmbient());
}

void OpGetSpecularColor_Color_Material(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    if (OXMaterial* material = ReadObject<OXMaterial>(context, first))
        WriteResult(result, material->GetSpecular());
}

void OpGetEmissiveColor_Color_Material(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    if (OXMaterial* material = ReadObject<OXMaterial>(context, first))
        WriteResult(result, material->GetEmissive());
}

void OpGetSpecularColorPower_Float_Material(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                            OXParameterIn*)
{
    if (OXMaterial* material = ReadObject<OXMaterial>(context, first))
        WriteResult(result, material->GetPower());
}

void OpGetColor_Color_Light(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    if (OXLight* light = ReadObject<OXLight>(context, first))
        WriteResult(result, light->GetColor());
}

void OpGetVertexColor_Color_Mesh_Integer(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                         OXParameterIn* second)
{
    // The index is read before the mesh because MeshWithVertex needs it for its bounds check.
    const int32_t vertex = ReadInteger(second);
    // The mesh returns a packed colour, which UnpackColor turns into four floats. An invalid index
    // ends here with the result unchanged.
    if (OXMesh* mesh = MeshWithVertex(context, first, vertex))
        WriteResult(result, UnpackColor(mesh->GetVertexColor(vertex)));
}

void OpGetVertexSpecularColor_Color_Mesh_Integer(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                                 OXParameterIn* second)
{
    const int32_t vertex = ReadInteger(second);
    if (OXMesh* mesh = MeshWithVertex(context, first, vertex))
        WriteResult(result, UnpackColor(mesh->GetVertexSpecularColor(vertex)));
}

// ---------------------------------------------------------------------------
// Quaternion components: the quaternion is copied, so a missing one is zeros.

void OpSetX_Quaternion_Quaternion_Float(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    SetQuaternionComponent(result, first, second, 0);
}

void OpSetY_Quaternion_Quaternion_Float(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    SetQuaternionComponent(result, first, second, 1);
}

void OpSetZ_Quaternion_Quaternion_Float(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    SetQuaternionComponent(result, first, second, 2);
}

// Because a missing quaternion starts as zeros, setting w to 1 on one gives the identity, while
// setting x, y or z on one leaves w at 0.
void OpSetW_Quaternion_Quaternion_Float(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    SetQuaternionComponent(result, first, second, 3);
}

// ---------------------------------------------------------------------------
// Euler angles

void OpConvert_EulerAngles_Matrix(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    WriteResult(result, MatrixToEuler(ReadMatrix(first)));
}

// The quaternion is read in place: a missing one is the identity.
void OpConvert_EulerAngles_Quaternion(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    NuMatrix rotation;
    // Going through a matrix lets this conversion share MatrixToEuler with the matrix and entity
    // forms, so all three follow the same angle convention.
    QuaternionToMatrix(ReadOperand(first, DefaultQuaternion), rotation);
    WriteResult(result, MatrixToEuler(rotation));
}

// The orientation in the referential's frame, or in the world without one;
// scale is not removed first.
void OpGetEulerAngles_EulerAngles_3DEntity_3DEntity(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                                    OXParameterIn* second)
{
    OX3dEntity* entity = ReadObject<OX3dEntity>(context, first);
    // A missing entity ends the operation with the result unchanged. A missing referential is a
    // valid case and is handled further down.
    if (!entity)
        return;
    OX3dEntity* referential = ReadObject<OX3dEntity>(context, second);
    NuMatrix orientation = entity->GetWorldMatrix();
    // The entity's matrix is passed again instead of orientation, so the output of the
    // multiplication is not also one of its inputs. With the entity as its own referential the
    // product is the identity, apart from rounding.
    if (referential)
        Nu3DMultiplyMatrix(orientation, referential->GetInverseWorldMatrix(), entity->GetWorldMatrix());
    WriteResult(result, MatrixToEuler(orientation));
}
