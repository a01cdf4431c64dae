#pragma once
// What the face/face test through two face trees keeps between calls so
// that a call touches only the vertices, faces and nodes it needs: each
// entry is valid when its stamp is the current call's, so nothing is
// cleared from one call to the next.
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "NuBbox.h"
#include "NuVector.h"

struct FacePairScratch
{
    // A face as the pairs take it: culled, or with its corners and its
    // padded box in a's frame.
    struct Face
    {
        bool Culled = true;
        int Corners[3] = {};
        NuBbox Box;
    };

    // One mesh's vertices in a's frame and its faces.
    struct Side
    {
        std::vector<NuVector> Points;
        std::vector<uint32_t> PointStamps;
        std::vector<Face> Faces;
        std::vector<uint32_t> FaceStamps;

        void Fit(int vertexCount, int faceCount)
        {
            if (Points.size() < static_cast<size_t>(vertexCount)) {
                Points.resize(static_cast<size_t>(vertexCount));
                PointStamps.resize(static_cast<size_t>(vertexCount), 0);
            }
            if (Faces.size() < static_cast<size_t>(faceCount)) {
                Faces.resize(static_cast<size_t>(faceCount));
                FaceStamps.resize(static_cast<size_t>(faceCount), 0);
            }
        }
    };

    // Starts a call over meshes of these sizes.
    void Start(int vertexCountA, int faceCountA, int vertexCountB, int faceCountB, int nodeCountB)
    {
        if (++Call == 0) {
            for (Side* side : { &A, &B }) {
                std::fill(side->PointStamps.begin(), side->PointStamps.end(), 0u);
                std::fill(side->FaceStamps.begin(), side->FaceStamps.end(), 0u);
            }
            std::fill(CarriedStamps.begin(), CarriedStamps.end(), 0u);
            Call = 1;
        }
        A.Fit(vertexCountA, faceCountA);
        B.Fit(vertexCountB, faceCountB);
        if (Carried.size() < static_cast<size_t>(nodeCountB)) {
            Carried.resize(static_cast<size_t>(nodeCountB));
            CarriedStamps.resize(static_cast<size_t>(nodeCountB), 0);
        }
        Queue.clear();
    }

    Side A;
    Side B;
    // b's node boxes carried into a's frame and grown.
    std::vector<NuBbox> Carried;
    std::vector<uint32_t> CarriedStamps;
    // Pairs still to look at, smallest first: node pairs keyed by the
    // smallest face pair under them, face pairs by themselves; b's face in
    // the high half of the key.
    struct Pending
    {
        uint64_t Key;
        uint32_t NodeA;
        uint32_t NodeB;
        bool Faces;

        friend bool operator>(const Pending& left, const Pending& right) { return left.Key > right.Key; }
    };
    std::vector<Pending> Queue;
    uint32_t Call = 0;
};
