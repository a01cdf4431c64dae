// NuBlitEngine::QuantizeImage: a one-dimensional self-organising network of
// 256 neurons (Kohonen map with frequency-biased competition) learns the
// colours of a sample of the pixels; the neurons become the palette.
#include "NuBlitEngine.h"
#include "NuBlitQuantize.h"
#include "NuMemory.h"

#include <cstdint>

namespace {

constexpr int NetworkSize = 256;
constexpr int LastNetworkPosition = NetworkSize - 1;
constexpr int NetworkBiasShift = 4; // components are learnt scaled by 16
constexpr int CycleCount = 100;
constexpr int IntegerBiasShift = 16;
constexpr int IntegerBias = 1 << IntegerBiasShift;
constexpr int GammaShift = 10;
constexpr int BetaShift = 10;
constexpr int Beta = IntegerBias >> BetaShift;
constexpr int BetaGamma = IntegerBias << (GammaShift - BetaShift);
constexpr int InitialRad = NetworkSize >> 3;
// Six fraction bits let the radius shrink by a thirtieth at a time; 2048 stands for 32 neurons.
constexpr int RadiusBiasShift = 6;
constexpr int InitialRadius = InitialRad << RadiusBiasShift;
constexpr int RadiusDecrement = 30;
constexpr int AlphaBiasShift = 10;
constexpr int InitialAlpha = 1 << AlphaBiasShift;
constexpr int RadBiasShift = 8;
constexpr int RadBias = 1 << RadBiasShift;
constexpr int AlphaRadBias = 1 << (AlphaBiasShift + RadBiasShift);
constexpr int MinimumSamplingFactor = 1;
constexpr int MaximumSamplingFactor = 30;
constexpr int64_t SmallBufferBytes = 1996;
// Stepping by a prime number of pixels that does not divide the image
// spreads the samples over it without a random generator.
constexpr int64_t StepPrimes[] = { 499, 491, 487 };
constexpr int64_t LastStepPrime = 503;
constexpr int InitialSearchDistance = 1000; // above 3 x 255

enum Component { Red = 0, Green = 1, Blue = 2, StartIndex = 3 };

struct NeuralQuantizer
{
    // Red, green and blue are scaled by 16 until Unbias and lie in 0 to 255 after it; the fourth
    // value is the palette position, which stays with its colour through the sort in BuildIndex.
    int32_t Network[NetworkSize][4];
    int32_t NetworkIndex[256];
    int32_t Bias[NetworkSize];
    int32_t Frequency[NetworkSize];
    // Entry k is the learning rate of a neuron k places from the winner; just the first rad
    // entries are current.
    int32_t RadiusPower[InitialRad];
    // Colours in learning order, copied before the sort, so that palette entry i belongs to the
    // neuron whose StartIndex is i.
    int32_t ColourMap[NetworkSize][3];
    const uint8_t* Samples = nullptr;
    int64_t SampleBytes = 0;
    int SamplingFactor = 1;
};

// The factor divides the number of samples learnt: 1 gives as many samples as pixels, 30 one for
// every thirty. The lower limit also keeps Learn from dividing by zero.
int ClampedSamplingFactor()
{
    const int factor = GetQuantizationSamplingFactor();
    if (factor < MinimumSamplingFactor)
        return MinimumSamplingFactor;
    if (factor > MaximumSamplingFactor)
        return MaximumSamplingFactor;
    return factor;
}

// Red, green, blue per pixel, row by row; source pixels are blue, green, red
// from byte 0 whatever the masks say.
void FillSampleBuffer(const NuImageDescEx& source, uint8_t* samples)
{
    const int bytesPerPixel = source.BitsPerPixel / 8;
    for (int y = 0; y < source.Height; ++y) {
        const uint8_t* pixel = NuQuantizeSourceRow(source, y);
        for (int x = 0; x < source.Width; ++x, pixel += bytesPerPixel, samples += 3) {
            samples[0] = pixel[2];
            samples[1] = pixel[1];
            samples[2] = pixel[0];
        }
    }
}

void InitialiseNetwork(NeuralQuantizer& quantizer)
{
    for (int i = 0; i < NetworkSize; ++i) {
        int32_t* neuron = quantizer.Network[i];
        // (i << 12) / 256 is i x 16, so the neurons start as an even grey ramp from 0 to 4080,
        // which is 0 to 255 scaled.
        neuron[Red] = neuron[Green] = neuron[Blue] = (i << (NetworkBiasShift + 8)) / NetworkSize;
        neuron[StartIndex] = i;
        quantizer.Frequency[i] = IntegerBias / NetworkSize;
        quantizer.Bias[i] = 0;
    }
}

int Magnitude(int value) { return value < 0 ? -value : value; }

// Finds the closest neuron and, through the bias that penalises frequent
// winners, the neuron that learns the sample.
int Contest(NeuralQuantizer& quantizer, int red, int green, int blue)
{
    int bestDistance = INT32_MAX;
    int bestBiasedDistance = INT32_MAX;
    int bestPosition = 0;
    int bestBiasedPosition = 0;
    for (int i = 0; i < NetworkSize; ++i) {
        const int32_t* neuron = quantizer.Network[i];
        const int distance =
            Magnitude(neuron[Red] - red) + Magnitude(neuron[Green] - green) + Magnitude(neuron[Blue] - blue);
        if (distance < bestDistance) {
            bestDistance = distance;
            bestPosition = i;
        }
        // The shift by 12 brings the bias to the scale of the distances. One win costs 65536 of
        // bias, which adds 65536 >> 12 = 16 to the neuron's next biased distance, one colour level
        // in one component.
        const int biasedDistance = distance - (quantizer.Bias[i] >> (IntegerBiasShift - NetworkBiasShift));
        if (biasedDistance < bestBiasedDistance) {
            bestBiasedDistance = biasedDistance;
            bestBiasedPosition = i;
        }
        // A contest moves 1/1024 of the frequency into the bias, multiplied by 1024. The shift
        // truncates, so frequencies below 1024, such as the starting 256, give nothing.
        const int betaFrequency = quantizer.Frequency[i] >> BetaShift;
        quantizer.Frequency[i] -= betaFrequency;
        quantizer.Bias[i] += betaFrequency << GammaShift;
    }
    // The win is charged to the closest neuron even when another one learns the sample, so a
    // neuron that keeps winning builds up a handicap and leaves samples to others.
    quantizer.Frequency[bestPosition] += Beta;
    quantizer.Bias[bestPosition] -= BetaGamma;
    return bestBiasedPosition;
}

// Moves the neuron rate / divisor of the way to the sample: from 1600 towards 800 at 512 / 1024 it
// lands on 1200. As rate does not exceed divisor, no component passes the sample and values stay
// within 0 to 4080; products stay within 262144 x 4080, which fits in 32 bits.
void MoveNeuron(int32_t* neuron, int rate, int divisor, int red, int green, int blue)
{
    neuron[Red] -= rate * (neuron[Red] - red) / divisor;
    neuron[Green] -= rate * (neuron[Green] - green) / divisor;
    neuron[Blue] -= rate * (neuron[Blue] - blue) / divisor;
}

// Both limits are exclusive, so distance ends at rad - 1 at the latest, the last entry that
// ComputeRadiusPowers filled. With winner 5 and rad 32 the upper side covers 6 to 36 and the lower
// side 4 to 0.
void MoveNeighbours(NeuralQuantizer& quantizer, int rad, int winner, int red, int green, int blue)
{
    int below = winner - rad;
    if (below < -1)
        below = -1;
    int above = winner + rad;
    if (above > NetworkSize)
        above = NetworkSize;
    int up = winner + 1;
    int down = winner - 1;
    for (int distance = 1; up < above || down > below; ++distance) {
        const int power = quantizer.RadiusPower[distance];
        if (up < above)
            MoveNeuron(quantizer.Network[up++], power, AlphaRadBias, red, green, blue);
        if (down > below)
            MoveNeuron(quantizer.Network[down--], power, AlphaRadBias, red, green, blue);
    }
}

void ComputeRadiusPowers(NeuralQuantizer& quantizer, int rad, int alpha)
{
    // The rate falls off as a parabola: with rad 32, k = 16 gives 768 x 256 / 1024 = 192, three
    // quarters of alpha once divided by AlphaRadBias. A rad of 0 skips the loop and with it a
    // division by zero.
    for (int k = 0; k < rad; ++k)
        quantizer.RadiusPower[k] = alpha * (((rad * rad - k * k) * RadBias) / (rad * rad));
}

// The step is in bytes and a multiple of 3, so each position starts a pixel. A prime that does not
// divide the size shares no factor with the pixel count, so the walk meets every pixel before it
// repeats one.
int64_t SampleStep(int64_t sampleBytes)
{
    if (sampleBytes < SmallBufferBytes)
        return 3;
    for (const int64_t prime : StepPrimes)
        if (sampleBytes % prime != 0)
            return 3 * prime;
    return 3 * LastStepPrime;
}

void Learn(NeuralQuantizer& quantizer)
{
    // A single pixel takes 3 bytes; nothing is learnt from it and the palette stays the grey ramp.
    if (quantizer.SampleBytes < 4)
        return;
    const int factor = quantizer.SamplingFactor;
    const int64_t sampleCount = quantizer.SampleBytes / (3 * factor);
    // Aims at a hundred decay steps: 307200 pixels at factor 10 give 30720 samples and a decay
    // after every 307. With fewer than 100 samples delta becomes 1, which keeps the modulo below
    // valid.
    int64_t delta = sampleCount / CycleCount;
    if (delta < 1)
        delta = 1;
    const int alphaDivisor = 30 + (factor - 1) / 3;
    const int64_t step = SampleStep(quantizer.SampleBytes);

    int alpha = InitialAlpha;
    int radius = InitialRadius;
    int rad = radius >> RadiusBiasShift;
    if (rad <= 1)
        rad = 0;
    ComputeRadiusPowers(quantizer, rad, alpha);

    int64_t position = 0;
    for (int64_t sample = 1; sample <= sampleCount; ++sample) {
        const uint8_t* pixel = quantizer.Samples + position;
        const int red = pixel[0] << NetworkBiasShift;
        const int green = pixel[1] << NetworkBiasShift;
        const int blue = pixel[2] << NetworkBiasShift;
        const int winner = Contest(quantizer, red, green, blue);
        MoveNeuron(quantizer.Network[winner], alpha, InitialAlpha, red, green, blue);
        if (rad > 0)
            MoveNeighbours(quantizer, rad, winner, red, green, blue);

        position += step;
        // One subtraction is enough: from 1996 bytes on the step is at most 1509, and below that
        // it is 3.
        if (position >= quantizer.SampleBytes)
            position -= quantizer.SampleBytes;

        if (sample % delta == 0) {
            alpha -= alpha / alphaDivisor;
            radius -= radius / RadiusDecrement;
            rad = radius >> RadiusBiasShift;
            if (rad <= 1)
                rad = 0;
            ComputeRadiusPowers(quantizer, rad, alpha);
        }
    }
}

void Unbias(NeuralQuantizer& quantizer)
{
    for (int i = 0; i < NetworkSize; ++i) {
        int32_t* neuron = quantizer.Network[i];
        for (int component = Red; component <= Blue; ++component) {
            // Drops the four fraction bits, 4080 becoming 255, so that green can index the 256
            // entries of NetworkIndex.
            neuron[component] >>= NetworkBiasShift;
            quantizer.ColourMap[i][component] = neuron[component];
        }
        neuron[StartIndex] = i;
    }
}

// Sorts the neurons by green and records, for each green value, where the
// pixel search starts.
void BuildIndex(NeuralQuantizer& quantizer)
{
    int previousGreen = 0;
    int runStart = 0;
    for (int i = 0; i < NetworkSize; ++i) {
        int smallestPosition = i;
        int smallestGreen = quantizer.Network[i][Green];
        for (int j = i + 1; j < NetworkSize; ++j) {
            if (quantizer.Network[j][Green] < smallestGreen) {
                smallestPosition = j;
                smallestGreen = quantizer.Network[j][Green];
            }
        }
        if (smallestPosition != i) {
            for (int component = 0; component < 4; ++component) {
                const int32_t swapped = quantizer.Network[i][component];
                quantizer.Network[i][component] = quantizer.Network[smallestPosition][component];
                quantizer.Network[smallestPosition][component] = swapped;
            }
        }
        if (smallestGreen != previousGreen) {
            // The search for a green that several neurons share starts in the middle of their run.
            // If neurons 0 to 3 have green 0 and neuron 4 has green 5, entry 0 is (0 + 4) >> 1 = 2
            // and entries 1 to 4 are 4, the first greener neuron.
            quantizer.NetworkIndex[previousGreen] = (runStart + i) >> 1;
            for (int green = previousGreen + 1; green < smallestGreen; ++green)
                quantizer.NetworkIndex[green] = i;
            previousGreen = smallestGreen;
            runStart = i;
        }
    }
    quantizer.NetworkIndex[previousGreen] = (runStart + LastNetworkPosition) >> 1;
    for (int green = previousGreen + 1; green < 256; ++green)
        quantizer.NetworkIndex[green] = LastNetworkPosition;
}

void WritePalette(const NeuralQuantizer& quantizer, const NuImageDescEx& destination)
{
    for (int i = 0; i < NetworkSize; ++i) {
        const int32_t* colour = quantizer.ColourMap[i];
        NuWriteQuantizedPaletteEntry(destination, i, colour[Red], colour[Green], colour[Blue]);
    }
}

// Searches outward from the green index in both directions; a direction
// ends once its green difference alone reaches the best distance.
int SearchNetwork(const NeuralQuantizer& quantizer, int red, int green, int blue)
{
    int bestDistance = InitialSearchDistance;
    int best = 0;
    int up = quantizer.NetworkIndex[green];
    int down = up - 1;
    while (up < NetworkSize || down >= 0) {
        if (up < NetworkSize) {
            const int32_t* neuron = quantizer.Network[up];
            int distance = neuron[Green] - green;
            if (distance >= bestDistance) {
                up = NetworkSize;
            } else {
                ++up;
                // The difference is negative when the pixel is greener than every neuron and the
                // search starts at the last one, so its sign must go before the sum.
                distance = Magnitude(distance) + Magnitude(neuron[Red] - red) + Magnitude(neuron[Blue] - blue);
                if (distance < bestDistance) {
                    bestDistance = distance;
                    best = neuron[StartIndex];
                }
            }
        }
        if (down >= 0) {
            const int32_t* neuron = quantizer.Network[down];
            int distance = green - neuron[Green];
            if (distance >= bestDistance) {
                down = -1;
            } else {
                --down;
                distance = Magnitude(distance) + Magnitude(neuron[Red] - red) + Magnitude(neuron[Blue] - blue);
                if (distance < bestDistance) {
                    bestDistance = distance;
                    best = neuron[StartIndex];
                }
            }
        }
    }
    return best;
}

void MapPixels(const NeuralQuantizer& quantizer, const NuImageDescEx& source, const NuImageDescEx& destination)
{
    const int bytesPerPixel = source.BitsPerPixel / 8;
    for (int y = 0; y < source.Height; ++y) {
        const uint8_t* pixel = NuQuantizeSourceRow(source, y);
        uint8_t* index = NuQuantizedRow(destination, y);
        for (int x = 0; x < source.Width; ++x, pixel += bytesPerPixel)
            index[x] = static_cast<uint8_t>(SearchNetwork(quantizer, pixel[2], pixel[1], pixel[0]));
    }
}

} // namespace

// The steps depend on their order: Unbias must bring the colours to 0 to 255 and copy them to
// ColourMap before BuildIndex sorts the network, and MapPixels needs the finished index. Returns 1
// on success, and 0 if NuCanQuantize refuses the images or the sample buffer cannot be allocated.
int NuBlitEngine::QuantizeImage(const NuImageDescEx& source, const NuImageDescEx& destination)
{
    Lock lock(m_Mutex);
    if (!NuCanQuantize(source, destination))
        return 0;
    // Widened before the multiplication, so that the size of a large image does not overflow 32
    // bits.
    const int64_t sampleBytes = static_cast<int64_t>(source.Width) * source.Height * 3;
    uint8_t* samples = static_cast<uint8_t*>(mynewarray(static_cast<size_t>(sampleBytes)));
    if (!samples)
        return 0;

    NeuralQuantizer quantizer;
    quantizer.Samples = samples;
    quantizer.SampleBytes = sampleBytes;
    quantizer.SamplingFactor = ClampedSamplingFactor();

    FillSampleBuffer(source, samples);
    InitialiseNetwork(quantizer);
    Learn(quantizer);
    Unbias(quantizer);
    BuildIndex(quantizer);
    WritePalette(quantizer, destination);
    MapPixels(quantizer, source, destination);
    mydeletearray(samples);
    return 1;
}
