/*
 * Holds one mesh node on an Irrlicht device and computes its shadow volume for a light at a given
 * point. The constructor makes the device with stdout muted and copies the caster into a mesh;
 * building anew replaces the shadow node, while a frame keeps it and updates its volume. Both
 * place the light first, because the volume is computed from the driver's dynamic lights.
 */
#include "IrrlichtShadowPeer.h"

#include <irrlicht.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The console device writes terminal codes when it starts and stops.
class QuietStdout
{
public:
    QuietStdout()
    {
        // Text buffered earlier is written out now, or it would end up in /dev/null.
        std::fflush(stdout);
        m_Saved = dup(STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            // Descriptor 1 now refers to /dev/null by itself, so the extra descriptor can be
            // closed.
            dup2(null, STDOUT_FILENO);
            close(null);
        }
    }
    ~QuietStdout()
    {
        // Flushes while stdout is still muted, so that text buffered meanwhile does not reach the
        // restored stdout.
        std::fflush(stdout);
        if (m_Saved >= 0) {
            dup2(m_Saved, STDOUT_FILENO);
            close(m_Saved);
        }
    }

private:
    int m_Saved = -1;
};

} // namespace

struct IrrlichtShadowCaster::Scene
{
    irr::IrrlichtDevice* Device = nullptr;
    irr::scene::SMesh* Mesh = nullptr;
    irr::scene::IMeshSceneNode* Node = nullptr;
    irr::scene::IShadowVolumeSceneNode* Shadow = nullptr;

    void Light(float x, float y, float z)
    {
        irr::video::IVideoDriver* driver = Device->getVideoDriver();
        // Lights add up in the driver, and each one that casts shadows would get a volume of its
        // own.
        driver->deleteAllDynamicLights();
        irr::video::SLight light;
        light.Position = irr::core::vector3df(x, y, z);
        light.Radius = 1.0e6f;
        light.CastShadows = true;
        driver->addDynamicLight(light);
    }
};

IrrlichtShadowCaster::IrrlichtShadowCaster(const std::vector<float>& positions, const std::vector<uint16_t>& indices)
    : m_Scene(new Scene)
{
    using namespace irr;
    SIrrlichtCreationParameters parameters;
    parameters.DriverType = video::EDT_BURNINGSVIDEO;
    parameters.DeviceType = EIDT_CONSOLE;
    parameters.Stencilbuffer = true;
    parameters.WindowSize = core::dimension2d<u32>(64, 64);
    {
        // The inner scope restores stdout as soon as the device is made.
        QuietStdout quiet;
        m_Scene->Device = createDeviceEx(parameters);
    }
    if (!m_Scene->Device)
        return;
    auto* buffer = new scene::SMeshBuffer();
    // Testing vertex + 2 leaves out an incomplete last vertex: seven floats give two vertices.
    for (size_t vertex = 0; vertex + 2 < positions.size(); vertex += 3)
        buffer->Vertices.push_back(video::S3DVertex(positions[vertex], positions[vertex + 1], positions[vertex + 2], 0,
                                                    1, 0, video::SColor(255, 255, 255, 255), 0, 0));
    for (uint16_t index : indices)
        buffer->Indices.push_back(index);
    // The mesh's box is merged from those of its buffers, so the buffer's comes first.
    buffer->recalculateBoundingBox();
    m_Scene->Mesh = new scene::SMesh();
    m_Scene->Mesh->addMeshBuffer(buffer);
    buffer->drop();
    m_Scene->Mesh->recalculateBoundingBox();
    m_Scene->Node = m_Scene->Device->getSceneManager()->addMeshSceneNode(m_Scene->Mesh);
}

IrrlichtShadowCaster::~IrrlichtShadowCaster()
{
    if (!m_Scene->Device)
        return;
    // Gives back only the reference from creation; the node holds its own until the device goes.
    if (m_Scene->Mesh)
        m_Scene->Mesh->drop();
    QuietStdout quiet;
    m_Scene->Device->drop();
}

void IrrlichtShadowCaster::BuildNew(float x, float y, float z)
{
    if (!m_Scene->Node)
        return;
    // Without this the caster's earlier shadow node would stay in the scene beside the new one.
    if (m_Scene->Shadow)
        m_Scene->Shadow->remove();
    m_Scene->Light(x, y, z);
    m_Scene->Shadow = m_Scene->Node->addShadowVolumeSceneNode(m_Scene->Mesh, -1, false, 1000.0f);
    if (m_Scene->Shadow)
        m_Scene->Shadow->updateShadowVolumes();
}

void IrrlichtShadowCaster::Frame(float x, float y, float z)
{
    // The first frame has no shadow node to update yet, so it makes one.
    if (!m_Scene->Shadow)
        BuildNew(x, y, z);
    m_Scene->Light(x, y, z);
    if (m_Scene->Shadow)
        m_Scene->Shadow->updateShadowVolumes();
}
