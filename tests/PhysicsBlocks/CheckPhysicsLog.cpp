// Reads the log of the player's physics run and checks what its probes saw:
// the box falls, lands and rests on the floor at its half height; the ball
// stays put until its impulse at one second and rolls off along X after it;
// both entities' positions follow their bodies frame after frame; and no
// error was logged.
//   CheckPhysicsLog LOG
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

struct Sample
{
    double Time;
    double X, Y, Z;
};

int failures = 0;

void Check(bool condition, const char* what)
{
    std::printf("%s: %s\n", condition ? "ok" : "FAILED", what);
    if (!condition)
        ++failures;
}

} // namespace

int main(int argumentCount, char** arguments)
{
    if (argumentCount != 2) {
        std::fprintf(stderr, "usage: %s LOG\n", arguments[0]);
        return 2;
    }
    std::ifstream log(arguments[1]);
    std::map<std::string, std::vector<Sample>> probes;
    bool errors = false;
    for (std::string line; std::getline(log, line);) {
        errors = errors || line.find("Error:") != std::string::npos;
        const size_t at = line.find("Probe ");
        if (at == std::string::npos)
            continue;
        char name[64] = {};
        Sample sample{};
        if (std::sscanf(line.c_str() + at, "Probe %63s %lf: %lf %lf %lf", name, &sample.Time, &sample.X, &sample.Y,
                        &sample.Z) == 5)
            probes[name].push_back(sample);
    }
    const std::vector<Sample>& box = probes["Box"];
    const std::vector<Sample>& ball = probes["Ball"];
    Check(!errors, "no error logged");
    Check(box.size() > 100 && ball.size() > 30, "both probes wrote positions frame after frame");
    if (box.empty() || ball.empty())
        return 1;
    Check(box.back().Time >= 2980.0 && ball.back().Time >= 2980.0, "three seconds played");

    double lowest = box.front().Y;
    for (const Sample& sample : box)
        lowest = std::fmin(lowest, sample.Y);
    Check(std::fabs(box.front().Y - 3.0) < 0.05, "the box starts 3 m up");
    Check(lowest < 0.6, "the box falls to the floor");
    const Sample& boxEnd = box.back();
    Check(boxEnd.Y > 0.49 && boxEnd.Y < 0.52, "the box rests at its half height");
    bool resting = box.size() > 10;
    for (size_t index = box.size() - 10; resting && index < box.size(); ++index)
        resting = std::fabs(box[index].Y - boxEnd.Y) < 1e-3;
    Check(resting, "the box keeps still over its last frames");

    double before = 0.0;
    for (const Sample& sample : ball)
        if (sample.Time < 1000.0)
            before = std::fmax(before, std::fabs(sample.X));
    const Sample& ballEnd = ball.back();
    Check(before < 0.01, "the ball stays put until its impulse");
    Check(ballEnd.X > 1.0, "the ball moves off along X after the impulse");
    Check(std::fabs(ballEnd.Y - 0.5) < 0.05, "the ball rolls on the floor");
    std::printf("box ends at %.4f, ball ends at x %.4f at %.0f ms\n", boxEnd.Y, ballEnd.X, ballEnd.Time);
    return failures == 0 ? 0 : 1;
}
