#pragma once
// The Player program run as a user runs it: a copy of it in a folder of its
// own, started with its output in a file.
#include "PlayerTestSupport.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

// A copy of the program with the game's composition and its folders; the
// plug-ins stay in the build's folders, named on the command line.
class Installation
{
public:
    // below: a path of folders inside the temporary folder to install in.
    explicit Installation(const std::string& below = "")
    {
        if (!below.empty()) {
            m_Below = "/" + below;
            std::filesystem::create_directories(m_Folder.Path() + m_Below);
        }
        std::filesystem::copy_file(PLAYER_PROGRAM, Program());
        std::filesystem::copy_file(runtime + "/base.olc", File("base.olc"));
        for (const char* leaf : {"Sounds", "Textures"})
            std::filesystem::create_directory(File(leaf));
        // The game's own sounds, which the build writes beside it.
        std::error_code error;
        for (const auto& sound : std::filesystem::directory_iterator(runtime + "/Sounds", error))
            std::filesystem::copy_file(sound.path(), File("Sounds") + "/" + sound.path().filename().string());
    }
    std::string Program() const { return File("Player"); }
    std::string File(const char* leaf) const { return Folder() + leaf; }
    std::string Folder() const { return m_Folder.Path() + m_Below + "/"; }

private:
    TemporaryFolder m_Folder;
    std::string m_Below;
};

inline std::vector<std::string> PluginFolders()
{
    return {"--render-engine-path", runtime + "/RenderEngines", "--manager-path", runtime + "/Managers",
            "--building-block-path", runtime + "/BuildingBlocks", "--plugin-path", runtime + "/Plugins"};
}

class ProgramRun
{
public:
    // Starts the command with its output in a file; without a screen unless
    // screen is set, in which case SDL keeps its defaults. Extra variables
    // are added to the environment. The program's runtime folder, where the
    // player keeps its lock, is one of the run's own unless extra names one.
    ProgramRun(const std::vector<std::string>& command, const std::string& output, bool screen = false,
               std::vector<std::string> extra = {}, const std::string& workingFolder = "")
        : m_Output(output)
    {
        bool ownRuntime = true;
        for (const std::string& given : extra)
            ownRuntime = ownRuntime && given.rfind("XDG_RUNTIME_DIR=", 0) != 0;
        if (ownRuntime)
            extra.push_back("XDG_RUNTIME_DIR=" + m_Runtime.Path());
        std::vector<std::string> environment;
        const auto redefined = [&extra](const std::string& variable) {
            for (const std::string& given : extra)
                if (variable.compare(0, given.find('=') + 1, given, 0, given.find('=') + 1) == 0)
                    return true;
            return false;
        };
        for (char** entry = environ; *entry; ++entry) {
            const std::string variable = *entry;
            if (screen && variable.rfind("SDL_VIDEODRIVER=", 0) == 0)
                continue;
            if (variable.rfind("LD_LIBRARY_PATH=", 0) != 0 && !redefined(variable))
                environment.push_back(variable);
        }
        environment.push_back("LD_LIBRARY_PATH=" + runtime);
        environment.insert(environment.end(), extra.begin(), extra.end());
        std::vector<char*> arguments;
        for (const std::string& argument : command)
            arguments.push_back(const_cast<char*>(argument.c_str()));
        arguments.push_back(nullptr);
        std::vector<char*> variables;
        for (std::string& variable : environment)
            variables.push_back(variable.data());
        variables.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (!workingFolder.empty())
            posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
        if (posix_spawnp(&m_Pid, arguments[0], &actions, nullptr, arguments.data(), variables.data()) != 0)
            m_Pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~ProgramRun()
    {
        if (m_Pid > 0 && !m_Ended) {
            kill(m_Pid, SIGKILL);
            waitpid(m_Pid, nullptr, 0);
        }
    }

    // The output's last line that is not empty.
    std::string LastLine() const
    {
        std::string text = Output();
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        const size_t start = text.rfind('\n');
        return start == std::string::npos ? text : text.substr(start + 1);
    }
    // The exit code (-1 as 255), or -1000 when it did not end in time.
    int Wait(int seconds = 120)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (m_Pid > 0 && std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(m_Pid, &status, WNOHANG) == m_Pid) {
                m_Ended = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1000;
    }
    bool WaitForOutput(const std::string& text, int seconds = 120) const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            if (Output().find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    std::string Output() const { return ReadText(m_Output); }
    pid_t Pid() const { return m_Pid; }
    // What the run's own runtime folder holds, one name a line.
    std::string RuntimeFolderContents() const
    {
        std::string names;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(m_Runtime.Path(), error))
            names += entry.path().filename().string() + "\n";
        return names;
    }

private:
    TemporaryFolder m_Runtime;
    std::string m_Output;
    pid_t m_Pid = -1;
    bool m_Ended = false;
};

inline std::vector<std::string> Command(const Installation& installation, std::vector<std::string> options)
{
    std::vector<std::string> command{installation.Program()};
    for (const std::string& folder : PluginFolders())
        command.push_back(folder);
    command.insert(command.end(), options.begin(), options.end());
    return command;
}

constexpr int ExitFailure = 255;

// A virtual X server of its own (Xvfb) for programs with a real window; the
// screen is 1280 x 1024 unless another size is given ("1024x768").
class VirtualScreen
{
public:
    explicit VirtualScreen(const std::string& size = "1280x1024")
    {
        int ready[2];
        if (pipe(ready) != 0)
            return;
        const std::string descriptor = std::to_string(ready[1]);
        std::vector<std::string> command{"Xvfb", "-displayfd", descriptor, "-screen", "0", size + "x24", "-nolisten",
                                         "tcp"};
        std::vector<char*> arguments;
        for (std::string& argument : command)
            arguments.push_back(argument.data());
        arguments.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addclose(&actions, ready[0]);
        if (posix_spawnp(&m_Pid, arguments[0], &actions, nullptr, arguments.data(), environ) != 0)
            m_Pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(ready[1]);
        // The server writes its display number once it takes clients.
        std::string number;
        pollfd waiting{ready[0], POLLIN, 0};
        char character = 0;
        while (m_Pid > 0 && poll(&waiting, 1, 30000) > 0 && read(ready[0], &character, 1) == 1 && character != '\n')
            number += character;
        close(ready[0]);
        if (!number.empty())
            m_Name = ":" + number;
    }
    ~VirtualScreen()
    {
        if (m_Pid > 0) {
            kill(m_Pid, SIGTERM);
            waitpid(m_Pid, nullptr, 0);
        }
    }
    VirtualScreen(const VirtualScreen&) = delete;
    VirtualScreen& operator=(const VirtualScreen&) = delete;

    static bool ToolsAreThere()
    {
        return CommandOutput("for tool in Xvfb xdotool xwininfo import identify; do "
                             "command -v $tool >/dev/null || echo $tool; done")
            .empty();
    }
    bool IsUp() const { return !m_Name.empty(); }
    const std::string& Name() const { return m_Name; }
    // A shell command run against this screen; its standard output.
    std::string Run(const std::string& command) const { return CommandOutput("DISPLAY=" + m_Name + " " + command); }

    // What a program on this screen runs with: the display, and leak checks
    // that leave out the buffers of the X11 back end's session-bus
    // connection, which the system's D-Bus library frees only at a shutdown
    // of its own.
    std::vector<std::string> Environment(const TemporaryFolder& folder) const
    {
        WriteText(folder / "lsan.supp", "leak:libdbus-1.so\n");
        return {"DISPLAY=" + m_Name, "LSAN_OPTIONS=suppressions=" + folder / "lsan.supp"};
    }

private:
    pid_t m_Pid = -1;
    std::string m_Name;
};
