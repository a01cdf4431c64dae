// Reads the log of the player's physics run and checks what its probes saw:
// the box falls, lands and rests on the floor at its half height, and its
// landing is reported once with its speed and the floor; the ball stays put
// until its impulse at one second and rolls off along X after it; both
// entities' positions follow their bodies frame after frame; the door swings
// to its hinge's limit and no further; the crate floats half under; the
// roller's contact with its track goes on and off once each, a tenth of a
// second late; the world is reset and the hinge shut down after it; and no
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

struct Event
{
    std::string Owner;
    double Time;
    std::string Text;
    double Value;
    std::string Object;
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
    std::map<std::string, std::vector<Sample>> axes;
    std::vector<Event> events;
    bool errors = false;
    for (std::string line; std::getline(log, line);) {
        errors = errors || line.find("Error:") != std::string::npos;
        char name[64] = {};
        Sample sample{};
        if (const size_t at = line.find("Probe "); at != std::string::npos) {
            if (std::sscanf(line.c_str() + at, "Probe %63s %lf: %lf %lf %lf", name, &sample.Time, &sample.X,
                            &sample.Y, &sample.Z) == 5)
                probes[name].push_back(sample);
        } else if (const size_t axis = line.find("Axis "); axis != std::string::npos) {
            if (std::sscanf(line.c_str() + axis, "Axis %63s %lf: %lf %lf %lf", name, &sample.Time, &sample.X,
                            &sample.Y, &sample.Z) == 5)
                axes[name].push_back(sample);
        } else if (const size_t event = line.find("Event "); event != std::string::npos) {
            char text[64] = {};
            char object[64] = {};
            Event parsed{};
            if (std::sscanf(line.c_str() + event, "Event %63s %lf: %63[^|]|%lf|%63s", name, &parsed.Time, text,
                            &parsed.Value, object) == 5) {
                parsed.Owner = name;
                parsed.Text = text;
                parsed.Object = object;
                events.push_back(parsed);
            }
        }
    }
    auto eventsOf = [&events](const char* owner, const char* text) {
        std::vector<Event> found;
        for (const Event& event : events)
            if (event.Owner == owner && event.Text == text)
                found.push_back(event);
        return found;
    };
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

    const std::vector<Event> hits = eventsOf("Box", "Collision");
    Check(hits.size() == 1, "the box's landing is reported once");
    // Landing from 2.5 m at sqrt(2 g h), over the maximum of 10 m/s.
    if (!hits.empty()) {
        Check(std::fabs(hits.front().Value - std::sqrt(2 * 9.81 * 2.5) / 10.0) < 0.035, "at the speed it fell with");
        Check(hits.front().Object == "Floor", "on the floor");
        std::printf("the box landed at %.0f ms at %.3f of 10 m/s\n", hits.front().Time, hits.front().Value);
    }

    double widest = 0.0;
    for (const Sample& sample : axes["Door"])
        widest = std::fmax(widest, std::fabs(std::atan2(-sample.Z, sample.X)));
    Check(!axes["Door"].empty() && widest > 0.7, "the door swings to its hinge's limit");
    Check(widest < 0.785398 + 0.15, "and no further");
    std::printf("the door swung %.3f rad\n", widest);

    const std::vector<Sample>& crate = probes["Crate"];
    const double draft = 0.5 * 500.0 / 998.0;
    Check(!crate.empty() && std::fabs(0.25 - crate.back().Y - draft) < 0.05 * draft, "the crate floats half under");
    if (!crate.empty())
        std::printf("the crate floats at %.4f\n", crate.back().Y);

    const std::vector<Event> on = eventsOf("Roller", "contact on 1");
    const std::vector<Event> off = eventsOf("Roller", "contact off 1");
    Check(on.size() == 1 && off.size() == 1, "the roller's contact goes on and off once each");
    // It leaves the track's edge when it starts to fall.
    double left = -1.0;
    for (const Sample& sample : probes["Roller"])
        if (left < 0.0 && sample.Y < 0.45)
            left = sample.Time;
    if (on.size() == 1 && off.size() == 1) {
        Check(on.front().Time >= 100.0 && on.front().Time < off.front().Time, "on a tenth of a second late, then off");
        Check(left > 0.0 && off.front().Time > left && off.front().Time < left + 200.0,
              "off a tenth of a second after it left");
        std::printf("contact on at %.0f ms, off at %.0f ms, left at %.0f ms\n", on.front().Time, off.front().Time,
                    left);
    }

    const std::vector<Event> reset = eventsOf("Post", "Reset");
    const std::vector<Event> shutdown = eventsOf("Post", "Shutdown");
    Check(reset.size() == 1 && shutdown.size() == 1 && shutdown.front().Time > reset.front().Time,
          "the world is reset, and the hinge shut down after it");
    return failures == 0 ? 0 : 1;
}
