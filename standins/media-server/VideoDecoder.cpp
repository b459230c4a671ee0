/*
 * Opens one video file through its own descriptor, hands FFmpeg read and seek callbacks on it, and
 * turns the packets of one video stream into numbered BGRA frames. open() builds a State holding
 * every FFmpeg object; decodeNext() then leaves a picture in the State's frame, and convert()
 * scales that picture into the caller's buffer, so it must follow a successful decodeNext().
 * seekBefore() moves the file position and resets the decoder for the next decodeNext(). The calls
 * that read restart a shared time limit, which the callbacks check.
 */
#include "VideoDecoder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

namespace ZEV {
namespace MediaServerStandIn {

namespace {

constexpr int kIoBufferBytes = 1 << 16;
// Only containers of camera and editing files: no playlist, concat list,
// image sequence or device demuxer is ever probed.
constexpr char kContainers[] = "mov,mp4,matroska";

// When the reading of one call must end: the stop flag or the deadline.
struct ReadLimit {
    const std::atomic<bool>* stop = nullptr;
    // Until restart() runs this is the clock's epoch, which normally counts as passed, so a call
    // must restart the limit before it reads.
    std::chrono::steady_clock::time_point deadline;

    void restart() { deadline = std::chrono::steady_clock::now() + VideoDecoder::kReadBudget; }
    bool reached() const
    {
        // Relaxed order is enough: the flag only says stop and publishes no other data.
        return (stop != nullptr && stop->load(std::memory_order_relaxed))
            || std::chrono::steady_clock::now() > deadline;
    }
};

// A regular file read through its own descriptor.
struct FileSource {
    int fd = -1;
    std::int64_t size = 0;
    // The only read position: pread leaves the descriptor's own offset alone, so seekFile merely
    // changes this number.
    std::int64_t position = 0;
    ReadLimit limit;
    ~FileSource()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// FFmpeg's loops that scan for the next element read through here, and some
// do not ask the interrupt callback: the read itself fails once the limit is
// reached.
int readFile(void* opaque, std::uint8_t* buffer, int size)
{
    auto* file = static_cast<FileSource*>(opaque);
    if (file->limit.reached())
        return AVERROR_EXIT;
    // A signal can interrupt pread before it has read anything; that is no failure, so the read is
    // repeated.
    ssize_t n;
    do
        n = ::pread(file->fd, buffer, std::size_t(size), file->position);
    while (n < 0 && errno == EINTR);
    if (n < 0)
        return AVERROR(errno);
    // FFmpeg expects the end of the file as AVERROR_EOF, not as a count of zero.
    if (n == 0)
        return AVERROR_EOF;
    file->position += n;
    return int(n);
}

std::int64_t seekFile(void* opaque, std::int64_t offset, int whence)
{
    auto* file = static_cast<FileSource*>(opaque);
    // With AVSEEK_SIZE FFmpeg asks for the file's length and the position must stay where it is.
    if (whence & AVSEEK_SIZE)
        return file->size;
    std::int64_t base = 0;
    switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = file->position; break;
    case SEEK_END: base = file->size; break;
    default: return AVERROR(EINVAL);
    }
    // Only positions before the start are refused. One past the end is accepted, and the next read
    // there reports the end of the file.
    if (base + offset < 0)
        return AVERROR(EINVAL);
    file->position = base + offset;
    return file->position;
}

int interrupted(void* opaque) { return static_cast<FileSource*>(opaque)->limit.reached() ? 1 : 0; }

// A demuxer asking to open another file, URL or device is refused.
int refuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) { return AVERROR(EPERM); }

} // namespace

void fitFrameSize(int width, int height, int& fittedWidth, int& fittedHeight)
{
    fittedWidth = width;
    fittedHeight = height;
    if (width <= VideoFrame::kMaxWidth && height <= VideoFrame::kMaxHeight)
        return;
    // The tighter side sets one scale for both. For 4096 x 2160 the factors are 0.9375 and 1, so
    // the result is 3840 x 2025. Rounding down keeps within the limits, and the minimum of 1 stops
    // a very flat picture from losing a side.
    double const scale = std::min(double(VideoFrame::kMaxWidth) / width, double(VideoFrame::kMaxHeight) / height);
    fittedWidth = std::max(1, int(std::floor(width * scale)));
    fittedHeight = std::max(1, int(std::floor(height * scale)));
}

struct VideoDecoder::State {
    // FFmpeg's callbacks hold this member's address, so a State must stay where it was allocated.
    // The descriptor closes only after the destructor's body has released the FFmpeg objects.
    FileSource file;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwsContext* scaler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    double fps = 0.0;
    std::int64_t frames = 0;
    std::string codecText;
    // Set once no more packets will be read; the decoder may still hold frames. seekBefore()
    // clears it.
    bool flushed = false;

    ~State()
    {
        // Also runs for a half-built State when open() returns early; these calls accept null
        // pointers. The input is closed before its io, which it may still use. The buffer is freed
        // through io because FFmpeg may have replaced the one first allocated.
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec); // joins FFmpeg's decoding threads
        avformat_close_input(&format);
        if (io != nullptr) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }

    AVStream* videoStream() const { return format->streams[stream]; }

    // Streams may begin at a non-zero timestamp; subtracting this makes the first frame index 0.
    double startSeconds() const
    {
        AVStream* s = videoStream();
        return s->start_time == AV_NOPTS_VALUE ? 0.0 : double(s->start_time) * av_q2d(s->time_base);
    }
};

std::unique_ptr<VideoDecoder> VideoDecoder::open(const char* path, const std::atomic<bool>& stop, std::string& error)
{
    // From here each early return destroys the State, which releases whatever has been acquired so
    // far.
    auto state = std::make_unique<State>();
    state->file.limit.stop = &stop;
    // One budget covers the whole of open(), from here to the last check before it succeeds.
    state->file.limit.restart();
    // Non-blocking, so a FIFO without a writer cannot hold the call; no
    // controlling terminal is taken over. Only a regular file goes on.
    state->file.fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (state->file.fd < 0) {
        error = "cannot open the file";
        return nullptr;
    }
    struct stat info {};
    if (::fstat(state->file.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = "not a regular file";
        return nullptr;
    }
    state->file.size = info.st_size;

    // Must come from av_malloc, since FFmpeg may free or reallocate the buffer itself.
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferBytes));
    if (buffer == nullptr) {
        error = "out of memory";
        return nullptr;
    }
    state->io = avio_alloc_context(buffer, kIoBufferBytes, 0, &state->file, readFile, nullptr, seekFile);
    if (state->io == nullptr) {
        // Without an io context the State does not know the buffer, so it is freed here by hand.
        av_free(buffer);
        error = "out of memory";
        return nullptr;
    }
    state->format = avformat_alloc_context();
    if (state->format == nullptr) {
        error = "out of memory";
        return nullptr;
    }
    state->format->pb = state->io;
    // Tells FFmpeg that pb belongs to the caller, so closing the input leaves it for ~State to
    // free.
    state->format->flags |= AVFMT_FLAG_CUSTOM_IO;
    // Duplicated with FFmpeg's allocator because the format context frees this string along with
    // itself.
    state->format->format_whitelist = av_strdup(kContainers);
    state->format->io_open = refuseNestedOpen;
    state->format->interrupt_callback = { interrupted, &state->file };
    if (avformat_open_input(&state->format, path, nullptr, nullptr) < 0) {
        // avformat_open_input freed the context on failure.
        error = "not a QuickTime, MP4 or Matroska file";
        return nullptr;
    }
    // FFmpeg can report success on partial information after reads were cut short, so the limit is
    // checked as well.
    if (avformat_find_stream_info(state->format, nullptr) < 0 || state->file.limit.reached()) {
        error = "no stream information";
        return nullptr;
    }
    const AVCodec* decoder = nullptr;
    state->stream = av_find_best_stream(state->format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (state->stream < 0 || decoder == nullptr) {
        error = "no video stream";
        return nullptr;
    }
    AVStream* stream = state->videoStream();
    state->codec = avcodec_alloc_context3(decoder);
    if (state->codec == nullptr || avcodec_parameters_to_context(state->codec, stream->codecpar) < 0) {
        error = "no decoder";
        return nullptr;
    }
    state->codec->thread_count = 0; // FFmpeg's choice
    if (avcodec_open2(state->codec, decoder, nullptr) < 0) {
        error = "the decoder does not open";
        return nullptr;
    }
    state->packet = av_packet_alloc();
    state->frame = av_frame_alloc();
    if (state->packet == nullptr || state->frame == nullptr) {
        error = "out of memory";
        return nullptr;
    }

    AVRational rate = av_guess_frame_rate(state->format, stream, nullptr);
    // Falls back to 25 when no usable rate is found; seekBefore() divides by this value, so it
    // must stay above zero.
    state->fps = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 25.0;
    if (stream->nb_frames > 0) {
        state->frames = stream->nb_frames;
    } else {
        double seconds = 0.0;
        if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
            seconds = double(stream->duration) * av_q2d(stream->time_base);
        else if (state->format->duration != AV_NOPTS_VALUE && state->format->duration > 0)
            seconds = double(state->format->duration) / AV_TIME_BASE;
        // An estimate: 10 s at 30000/1001 frames per second is 299.7, rounded to 300. With no
        // known duration it is 0.
        state->frames = std::int64_t(std::llround(seconds * state->fps));
    }
    char text[512];
    avcodec_string(text, sizeof text, state->codec, 0);
    state->codecText = text;
    if (state->file.limit.reached()) {
        error = "reading the file took too long";
        return nullptr;
    }
    // The constructor is private, so std::make_unique cannot reach it.
    return std::unique_ptr<VideoDecoder>(new VideoDecoder(std::move(state)));
}

VideoDecoder::VideoDecoder(std::unique_ptr<State> s) : state(std::move(s)) {}
// Defined here, where State is complete, because the unique_ptr has to delete it.
VideoDecoder::~VideoDecoder() = default;

double VideoDecoder::framesPerSecond() const { return state->fps; }
std::int64_t VideoDecoder::frameCount() const { return state->frames; }
const std::string& VideoDecoder::codecText() const { return state->codecText; }

bool VideoDecoder::decodeNext(std::int64_t& frameIndex)
{
    state->file.limit.restart();
    for (;;) {
        if (state->file.limit.reached())
            return false;
        // The decoder is asked for a frame before it is fed: one packet may yield no frame or
        // several, and pending frames must be taken first.
        int const received = avcodec_receive_frame(state->codec, state->frame);
        if (received == 0) {
            std::int64_t const pts = state->frame->best_effort_timestamp;
            // Turns the timestamp into an index. With time base 1/12800, start 512, pts 1024 and
            // 25 frames per second, 512 / 12800 = 0.04 s, which gives index 1.
            double const seconds = pts == AV_NOPTS_VALUE
                ? 0.0
                : double(pts) * av_q2d(state->videoStream()->time_base) - state->startSeconds();
            frameIndex = std::int64_t(std::llround(seconds * state->fps));
            return true;
        }
        // EAGAIN means the decoder wants another packet; other codes end the call.
        if (received != AVERROR(EAGAIN))
            return false; // the end, or an error
        if (state->flushed)
            return false;
        int const read = av_read_frame(state->format, state->packet);
        // Any failed read counts as the end, including one cut short by the limit. The null packet
        // makes the decoder release the frames it held back for reordering, which later rounds of
        // the loop collect.
        if (read < 0) {
            state->flushed = true;
            if (avcodec_send_packet(state->codec, nullptr) < 0)
                return false;
            continue;
        }
        if (state->packet->stream_index == state->stream) {
            // A packet the decoder refuses (a damaged one) is skipped.
            int const sent = avcodec_send_packet(state->codec, state->packet);
            (void)sent;
        }
        // Packets of other streams are dropped here too; without this their data would leak on the
        // next read.
        av_packet_unref(state->packet);
    }
}

void VideoDecoder::convert(VideoFrame& out, std::int64_t frameIndex)
{
    AVFrame* frame = state->frame;
    int width = 0, height = 0;
    fitFrameSize(frame->width, frame->height, width, height);
    // Reuses the scaler while sizes and pixel format stay the same and replaces it when they
    // change, so a stream may change size midway.
    state->scaler = sws_getCachedContext(state->scaler, frame->width, frame->height, AVPixelFormat(frame->format),
                                         width, height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    out.frameNumber = frameIndex;
    // A size of 0 x 0 marks a frame without a picture; the pixels are left as they were.
    if (state->scaler == nullptr) {
        out.width = 0;
        out.height = 0;
        return;
    }
    std::uint8_t* planes[4] = { out.pixels, nullptr, nullptr, nullptr };
    // BGRA takes 4 bytes a pixel and rows are packed: a width of 3840 gives 15360 bytes a row,
    // whatever the buffer's maximum width.
    int strides[4] = { width * 4, 0, 0, 0 };
    sws_scale(state->scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
    out.width = width;
    out.height = height;
}

void VideoDecoder::seekBefore(std::int64_t frameIndex)
{
    AVStream* stream = state->videoStream();
    double const seconds = state->startSeconds() + double(frameIndex) / state->fps;
    // Converts the index to stream time units: frame 50 at 25 frames per second with start 0 is 2
    // s, or 25600 at time base 1/12800. Rounding down avoids asking for a point after the frame.
    auto const target = std::int64_t(std::floor(seconds / av_q2d(stream->time_base)));
    state->file.limit.restart();
    state->io->error = 0; // a read that gave up earlier does not end the reading for good
    // Drops frames from the old position and ends draining; a decoder that has received the null
    // packet takes no new ones until it is flushed.
    avcodec_flush_buffers(state->codec);
    state->flushed = false;
    // This lands on a key frame that may lie well before the wanted one, so the next decodeNext()
    // calls can return earlier indices that the caller has to pass over.
    if (av_seek_frame(state->format, state->stream, target, AVSEEK_FLAG_BACKWARD) >= 0)
        return;
    // Nothing before the target to land on: from the start, else the end.
    std::int64_t const start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
    // AVSEEK_FLAG_ANY also accepts a frame that is not a key frame. If even this fails, setting
    // flushed makes decodeNext() return false instead of reading on from the old place.
    if (av_seek_frame(state->format, state->stream, start, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) < 0)
        state->flushed = true;
}

} // namespace MediaServerStandIn
} // namespace ZEV
