#pragma once
// The narrative harness with the sound manager's plug-in, for the loading
// blocks: textures, sprites and wave sounds to load into, polls frame after
// frame until a worker reports, and what a sound's source holds.
#include <chrono>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>
#include <thread>

#include "MediaFiles.h"
#include "NarrativesFixture.h"
#include "OXSoundManager.h"
#include "OXSprite.h"
#include "OXTexture.h"
#include "OXWaveSound.h"

namespace narrativestest {

enum LoaderPin { On, KillThread };
enum LoaderOutput { Loaded, Error };
enum LoaderInput { FileInput, SlotInput };
enum LoaderLocal { ThreadLocal, InfoLocal, UseThreadSetting };

class LoadingTest : public NarrativesTest
{
protected:
    std::vector<std::string> Libraries() const override
    {
        std::vector<std::string> libraries = NarrativesTest::Libraries();
        libraries.push_back(DSOUND_MANAGER_PATH);
        return libraries;
    }

    void SetUp() override
    {
        NarrativesTest::SetUp();
        if (HasFatalFailure())
            return;
        folder = Folder();
        sounds = static_cast<OXSoundManager*>(context->GetManagerByGuid(SOUND_MANAGER_GUID));
        ASSERT_NE(sounds, nullptr);
    }

    OXTexture* Texture(const char* name = "Texture")
    {
        auto* texture = dynamic_cast<OXTexture*>(context->CreateObject(OXCID_TEXTURE, name));
        EXPECT_NE(texture, nullptr);
        return texture;
    }

    OXSprite* Sprite(const char* name = "Sprite")
    {
        OXSprite* sprite = OXSprite::Cast(context->CreateObject(OXSprite::ClassID, name));
        EXPECT_NE(sprite, nullptr);
        return sprite;
    }

    OXWaveSound* Sound(const char* name = "Sound")
    {
        OXWaveSound* sound = OXWaveSound::Cast(context->CreateObject(OXCID_WAVESOUND, name));
        EXPECT_NE(sound, nullptr);
        return sound;
    }

    // A loading block in a script of the object, loading the file at once
    // or on its worker; without an object, in a script of another object of
    // the class and aimed at none.
    OXBehavior* Loader(OXGUID guid, OXObject* target, const std::filesystem::path& file, bool thread, int slot = 0)
    {
        OXObject* holder = target;
        if (!holder)
            holder = guid == SoundLoadGuid   ? static_cast<OXObject*>(Sound("Holder"))
                     : guid == SpriteLoadGuid ? static_cast<OXObject*>(Sprite("Holder"))
                                              : static_cast<OXObject*>(Texture("Holder"));
        OXBehavior* loader = Block(guid, ScriptOf(OXBeObject::Cast(holder)));
        if (!target)
            Aim(loader, nullptr);
        FeedDefaults(loader);
        FeedText(loader, FileInput, file.string().c_str());
        if (guid != SoundLoadGuid)
            Feed(loader, SlotInput, slot);
        SetLocal(loader, UseThreadSetting, thread ? 1 : 0);
        loader->CallCallbackFunction(OXCB_SETTINGSEDITED);
        return loader;
    }

    // Polls frame after frame until the block stops asking for the next
    // one; the run that ended it.
    blockharness::BlockRun Await(OXBehavior* loader, int* polls = nullptr)
    {
        blockharness::BlockRun run;
        for (int poll = 1; poll <= 6000; ++poll) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            run = RunWith(loader, {});
            if (run.Result != 1) {
                if (polls)
                    *polls = poll;
                return run;
            }
        }
        ADD_FAILURE() << "the worker never reported";
        return run;
    }

    static std::vector<uint32_t> SlotPixels(OXTexture* texture, int slot)
    {
        std::vector<uint32_t> pixels;
        for (int y = 0; y < texture->GetHeight(); ++y)
            for (int x = 0; x < texture->GetWidth(); ++x)
                pixels.push_back(texture->GetPixel(x, y, slot));
        return pixels;
    }

    std::vector<uint8_t> SourceBytes(OXWaveSound* sound)
    {
        std::vector<uint8_t> bytes;
        void* source = sound->GetSource();
        const int size = source ? sounds->GetSourceSize(source) : 0;
        void* parts[2] = {};
        int sizes[2] = {};
        if (size <= 0 || sounds->Lock(source, 0, size, &parts[0], &sizes[0], &parts[1], &sizes[1], 0) != OX_OK)
            return bytes;
        for (int part = 0; part < 2; ++part)
            if (parts[part])
                bytes.insert(bytes.end(), static_cast<uint8_t*>(parts[part]),
                             static_cast<uint8_t*>(parts[part]) + sizes[part]);
        sounds->Unlock(source, parts[0], 0, parts[1], 0);
        return bytes;
    }

    // Whether the threads of the process come to the count within ten
    // seconds (helgrind runs threads one at a time): a worker that was
    // waited for may take a moment to leave.
    static bool ThreadsCome(int expected)
    {
        for (int attempt = 0; attempt < 2000; ++attempt) {
            if (ThreadCount() == expected)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // The ids of the threads of the process.
    static std::vector<std::string> ThreadIds()
    {
        std::vector<std::string> ids;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
            ids.push_back(entry.path().filename().string());
        return ids;
    }

    // Whether the thread has left within ten seconds.
    static bool ThreadLeaves(const std::string& id)
    {
        for (int attempt = 0; attempt < 2000; ++attempt) {
            if (!std::filesystem::exists(std::filesystem::path("/proc/self/task") / id))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // The threads of the process, workers included.
    static int ThreadCount()
    {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
            (void)entry;
            ++count;
        }
        return count;
    }

    std::filesystem::path folder;
    OXSoundManager* sounds = nullptr;
};

} // namespace narrativestest
