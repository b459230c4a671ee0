#pragma once
// Damaged Matroska files as a broken copy or download leaves them: the
// first bytes of a real clip, then a 20 GB hole (sparse, so it costs no
// disk). The clip is index.mkv's picture (frame i shows i in binary, 64 x 16,
// 25 fps, 100 frames) in clusters of 2 s, so that its first cluster holds
// frames 0 to 49.
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace sparse_matroska {

constexpr std::int64_t kHoleBytes = std::int64_t(20) << 30;
constexpr int kFramesInFirstCluster = 50;

// Makes the whole clip; false when ffmpeg fails.
inline bool makeClip(const std::string& path)
{
    std::string const command = "timeout 60 ffmpeg -nostdin -hide_banner -loglevel error -y -f rawvideo -pix_fmt gray "
                                "-s 64x16 -r 25 -i - -c:v ffv1 -g 10 -cluster_time_limit 2000 '" + path + "'";
    FILE* pipe = popen(command.c_str(), "w");
    if (pipe == nullptr)
        return false;
    unsigned char frame[16][64];
    bool written = true;
    for (int i = 0; i < 100; ++i) {
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 64; ++x)
                frame[y][x] = ((i >> (x / 8)) & 1) ? 255 : 0;
        written = written && fwrite(frame, sizeof frame, 1, pipe) == 1;
    }
    return pclose(pipe) == 0 && written;
}

// Writes to `damaged` the bytes of `clip` before its cluster number
// `keptClusters` (0: only the head, no frame at all), then grows the file
// to 20 GB with a hole. False when the clip has too few clusters.
inline bool makeDamagedCopy(const std::string& clip, int keptClusters, const std::string& damaged)
{
    std::ifstream in(clip, std::ios::binary);
    std::vector<char> const bytes { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    char const clusterId[] = { '\x1f', '\x43', '\xb6', '\x75' };
    std::size_t cut = 0;
    for (int seen = -1; seen < keptClusters; ++seen) {
        auto const at = std::search(bytes.begin() + std::ptrdiff_t(cut == 0 ? 0 : cut + 1), bytes.end(),
                                    std::begin(clusterId), std::end(clusterId));
        if (at == bytes.end())
            return false;
        cut = std::size_t(at - bytes.begin());
    }
    std::ofstream out(damaged, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(cut));
    out.close();
    return out.good() && ::truncate(damaged.c_str(), kHoleBytes) == 0;
}

} // namespace sparse_matroska
