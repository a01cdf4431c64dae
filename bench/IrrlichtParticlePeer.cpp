/*
 * Fills Irrlicht particle nodes once, then steps them by hand on a clock of its own. The
 * constructor builds the device, the camera and the nodes, draws twice so that the emitters
 * release their particles, and takes the emitters away. After that a frame moves Now on and draws,
 * while counting draws without moving it. Each draw first copies Now to the stopped device timer,
 * so the particles see time pass only when Now has grown.
 */
#include "IrrlichtParticlePeer.h"

#include <irrlicht.h>

#include <vector>

namespace {

// A node draws through 16-bit indices, so at most this many particles.
constexpr int ParticlesPerNode = 16000;

} // namespace

struct IrrlichtFountain::Scene
{
    irr::IrrlichtDevice* Device = nullptr;
    irr::u32 Now = 1;

    // The node runs its particles when the scene registers it for drawing,
    // at the device's timer, which the frames set.
    void Draw()
    {
        Device->getTimer()->setTime(Now);
        irr::video::IVideoDriver* driver = Device->getVideoDriver();
        driver->beginScene(false, false);
        Device->getSceneManager()->drawAll();
        driver->endScene();
    }
};

IrrlichtFountain::IrrlichtFountain(int count) : m_Scene(new Scene)
{
    using namespace irr;
    m_Scene->Device = createDevice(video::EDT_NULL, core::dimension2d<u32>(640, 480));
    scene::ISceneManager* scene = m_Scene->Device->getSceneManager();
    scene->addCameraSceneNode(nullptr, core::vector3df(0, 0, -50), core::vector3df(0, 0, 0));
    std::vector<scene::IParticleSystemSceneNode*> nodes;
    // A count of 40,000 makes nodes of 16,000, 16,000 and 8,000 particles; zero or less makes
    // none.
    for (int left = count; left > 0; left -= ParticlesPerNode) {
        const int particles = left < ParticlesPerNode ? left : ParticlesPerNode;
        scene::IParticleSystemSceneNode* node = scene->addParticleSystemSceneNode(false);
        // Over the 20 ms step this rate yields the node's share: 16,000 * 50 is 800,000 a second,
        // and 0.02 s of that is 16,000.
        const u32 perSecond = static_cast<u32>(particles) * 50;
        scene::IParticleEmitter* emitter = node->createBoxEmitter(
            core::aabbox3df(-1, -1, -1, 1, 1, 1), core::vector3df(0, 0.01f, 0), perSecond, perSecond,
            video::SColor(255, 255, 255, 255), video::SColor(255, 255, 255, 255), 1000000000u, 1000000000u, 30);
        node->setEmitter(emitter);
        // The node holds its own reference, so the one from creation is given back, as for both
        // affectors below.
        emitter->drop();
        scene::IParticleAffector* gravity = node->createGravityAffector(core::vector3df(0, -0.0001f, 0), 1000);
        node->addAffector(gravity);
        gravity->drop();
        scene::IParticleAffector* fade = node->createFadeOutParticleAffector(video::SColor(0, 0, 0, 0), 1000);
        node->addAffector(fade);
        fade->drop();
        nodes.push_back(node);
    }
    // A running timer would move on between setting the time and drawing.
    m_Scene->Device->getTimer()->stop();
    // The first draw gives the nodes their starting time; the second, 20 ms later, is the step in
    // which they emit.
    m_Scene->Draw();
    m_Scene->Now += 20;
    m_Scene->Draw();
    for (scene::IParticleSystemSceneNode* node : nodes)
        node->setEmitter(nullptr);
}

IrrlichtFountain::~IrrlichtFountain() { m_Scene->Device->drop(); }

void IrrlichtFountain::Frame()
{
    m_Scene->Now += 20;
    m_Scene->Draw();
}

// The node tells its particles only through what it draws: two triangles each.
int IrrlichtFountain::Count() const
{
    // Now stays as it was, so counting does not age the particles.
    m_Scene->Draw();
    return static_cast<int>(m_Scene->Device->getVideoDriver()->getPrimitiveCountDrawn(0)) / 2;
}
