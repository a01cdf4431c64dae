// Reads what the player logged of the characters' composition: the
// walker moved forward along the slope and stayed on it, its footsteps
// arrived, and the seeker reached the beacon and said so.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

// Ground height gained per unit of x: at X = 8 the walker's Bottom should be 2.0, give or take
// OnFloor.
constexpr float Slope = 0.25f;
constexpr float OnFloor = 0.05f;
constexpr float BeaconX = 10.0f;
constexpr float BeaconZ = 23.5f;

struct Place
{
    bool Seen = false;
    float X = 0, Y = 0, Z = 0, Bottom = 0;
};

// Writes place only after all four numbers parse, so a line without them leaves the caller's last
// reading intact. The name may stand anywhere in the line; its first occurrence is taken.
bool ReadPlace(const std::string& line, const char* name, Place& place)
{
    const std::string key = std::string(name) + " at ";
    const size_t at = line.find(key);
    if (at == std::string::npos)
        return false;
    Place read;
    if (std::sscanf(line.c_str() + at + key.size(), "%f %f %f bottom %f", &read.X, &read.Y, &read.Z, &read.Bottom) != 4)
        return false;
    read.Seen = true;
    place = read;
    return true;
}

} // namespace

int main(int argumentCount, char** arguments)
{
    if (argumentCount < 2) {
        std::printf("usage: CheckCharactersLog <player log>\n");
        return 2;
    }
    std::ifstream log(arguments[1]);
    if (!log) {
        std::printf("cannot read %s\n", arguments[1]);
        return 1;
    }
    Place firstWalker, lastWalker, lastSeeker;
    float worstGap = 0.0f;
    int footsteps = 0;
    bool arrived = false;
    std::string line;
    while (std::getline(log, line)) {
        Place place;
        if (ReadPlace(line, "Walker", place)) {
            if (!firstWalker.Seen)
                firstWalker = place;
            lastWalker = place;
            worstGap = std::fmax(worstGap, std::fabs(place.Bottom - place.X * Slope));
        }
        // Other lines leave lastSeeker as it was, so after the loop it holds the final reading.
        ReadPlace(line, "Seeker", lastSeeker);
        int count = 0;
        // The 19 skipped below is the length of this text, trailing space included; change both
        // together. Each number replaces the one before, so footsteps ends as the last count
        // logged, not the number of such lines.
        if (const size_t at = line.find("Footstep received: "); at != std::string::npos)
            if (std::sscanf(line.c_str() + at + 19, "%d", &count) == 1)
                footsteps = count;
        arrived = arrived || line.find("Arrived: Seeker") != std::string::npos;
    }
    const float walked = lastWalker.X - firstWalker.X;
    const float left = std::hypot(lastSeeker.X - BeaconX, lastSeeker.Z - BeaconZ);
    std::printf("walker walked %.3f along x, at most %.4f off the slope; %d footsteps; seeker %s, %.3f from the beacon\n",
                walked, worstGap, footsteps, arrived ? "arrived" : "did not arrive", left);
    // An empty log fails here: Seen stays false and walked is 0.
    const bool good = firstWalker.Seen && walked > 5.0f && worstGap <= OnFloor && footsteps >= 4 && arrived &&
                      lastSeeker.Seen && left <= 1.6f;
    return good ? 0 : 1;
}
