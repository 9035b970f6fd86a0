#include "streams.h"

#include <zlib.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace pgp {

namespace {
const size_t kChunk = 64 * 1024;
}

uint64_t Source::Skip(uint64_t len) {
    uint8_t buf[8192];
    uint64_t done = 0;
    while (done < len) {
        size_t want = len - done < sizeof buf ? static_cast<size_t>(len - done) : sizeof buf;
        size_t n = Read(buf, want);
        done += n;
        if (n < want) break;
    }
    return done;
}

size_t FileSource::Read(uint8_t* buf, size_t len) {
    size_t got = 0;
    if (len && peeked_ >= 0) {
        buf[got++] = static_cast<uint8_t>(peeked_);
        peeked_ = -1;
    }
    if (got < len) got += fread(buf + got, 1, len - got, f_);
    if (got < len && ferror(f_)) err.Set(StreamError::Io);
    return got;
}

int FileSource::Peek() {
    if (peeked_ < 0) {
        int ch = fgetc(f_);
        if (ch == EOF) return -1;
        peeked_ = ch;
    }
    return peeked_;
}

size_t MemorySource::Read(uint8_t* buf, size_t len) {
    size_t n = static_cast<size_t>(end_ - p_) < len ? static_cast<size_t>(end_ - p_) : len;
    if (n) memcpy(buf, p_, n);
    p_ += n;
    return n;
}

size_t BodySource::Read(uint8_t* buf, size_t len) {
    if (open_) return below_.Read(buf, len);
    size_t want = left_ < len ? static_cast<size_t>(left_) : len;
    size_t n = want ? below_.Read(buf, want) : 0;
    left_ -= n;
    if (n < want) err.Set(StreamError::Truncated, depth_);
    return n;
}

size_t CfbSource::Read(uint8_t* buf, size_t len) {
    size_t n = below_.Read(buf, len);
    cipher_.Decrypt(buf, n);
    return n;
}

InflateSource::InflateSource(Source& below) : Source(below.err), below_(below), z_(nullptr), in_(kChunk) {
    z_stream* z = new z_stream;
    memset(z, 0, sizeof *z);
    if (inflateInit2(z, -15) != Z_OK) {
        delete z;
        err.Set(StreamError::Inflate);
        return;
    }
    z_ = z;
}

InflateSource::~InflateSource() {
    if (z_) {
        inflateEnd(static_cast<z_stream*>(z_));
        delete static_cast<z_stream*>(z_);
    }
}

size_t InflateSource::Read(uint8_t* buf, size_t len) {
    if (!z_ || done_ || !len) return 0;
    z_stream* z = static_cast<z_stream*>(z_);
    z->next_out = buf;
    z->avail_out = static_cast<uInt>(len);
    while (z->avail_out > 0) {
        if (z->avail_in == 0) {
            size_t n = below_.Read(in_.data(), in_.size());
            if (n == 0) {
                // An empty body is PGP's empty stored stream; a stream cut off is damage.
                if (sawInput_ || err.kind != StreamError::None) err.Set(StreamError::Inflate);
                done_ = true;
                break;
            }
            sawInput_ = true;
            z->next_in = in_.data();
            z->avail_in = static_cast<uInt>(n);
        }
        int rc = inflate(z, Z_NO_FLUSH);
        if (rc == Z_STREAM_END) {
            done_ = true;
            break;
        }
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            err.Set(StreamError::Inflate);
            done_ = true;
            break;
        }
    }
    return len - z->avail_out;
}

bool FileSink::Write(const uint8_t* data, size_t len) {
    if (len && fwrite(data, 1, len, f_) != len) return false;
    written_ += len;
    return true;
}

DeflateSink::DeflateSink(Sink& below) : below_(below), z_(nullptr), out_(kChunk * 2), ok_(true) {
    z_stream* z = new z_stream;
    memset(z, 0, sizeof *z);
    // 13 window bits: a PGP 2.6 inflater keeps only 8 KiB of history.
    if (deflateInit2(z, 6, Z_DEFLATED, -13, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        delete z;
        ok_ = false;
        return;
    }
    z_ = z;
}

DeflateSink::~DeflateSink() {
    if (z_) {
        deflateEnd(static_cast<z_stream*>(z_));
        delete static_cast<z_stream*>(z_);
    }
}

bool DeflateSink::Run(const uint8_t* data, size_t len, int flush) {
    if (!ok_) return false;
    z_stream* z = static_cast<z_stream*>(z_);
    z->next_in = const_cast<Bytef*>(data);
    z->avail_in = static_cast<uInt>(len);
    int rc;
    do {
        z->next_out = out_.data();
        z->avail_out = static_cast<uInt>(out_.size());
        rc = deflate(z, flush);
        if (rc == Z_STREAM_ERROR) return ok_ = false;
        size_t n = out_.size() - z->avail_out;
        if (n && !below_.Write(out_.data(), n)) return ok_ = false;
    } while (z->avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
    return true;
}

bool DeflateSink::Write(const uint8_t* data, size_t len) {
    // zlib counts in 32 bits.
    while (len > 0) {
        size_t n = len < (size_t(1) << 30) ? len : (size_t(1) << 30);
        if (!Run(data, n, Z_NO_FLUSH)) return false;
        data += n;
        len -= n;
    }
    return ok_;
}

bool DeflateSink::Finish() { return Run(nullptr, 0, Z_FINISH); }

CfbSink::CfbSink(Sink& below, const Bytes& key16) : below_(below), cipher_(key16), buf_(kChunk) {
    uint8_t prefix[10];
    RandomBytes(prefix, 8);
    prefix[8] = prefix[6];
    prefix[9] = prefix[7];
    cipher_.Encrypt(prefix, 10);
    cipher_.Sync();
    ok_ = below_.Write(prefix, 10);
}

bool CfbSink::Write(const uint8_t* data, size_t len) {
    while (ok_ && len > 0) {
        size_t n = len < buf_.size() ? len : buf_.size();
        memcpy(buf_.data(), data, n);
        cipher_.Encrypt(buf_.data(), n);
        ok_ = below_.Write(buf_.data(), n);
        data += n;
        len -= n;
    }
    return ok_;
}

uint32_t Crc24Update(uint32_t crc, const uint8_t* data, size_t len) {
    static uint32_t table[256];
    static bool ready = false;
    if (!ready) {
        for (uint32_t i = 0; i < 256; i++) {
            uint32_t c = i << 16;
            for (int b = 0; b < 8; b++) {
                c <<= 1;
                if (c & 0x1000000) c ^= 0x1864CFB;
            }
            table[i] = c & 0xFFFFFF;
        }
        ready = true;
    }
    for (size_t i = 0; i < len; i++) crc = ((crc << 8) ^ table[((crc >> 16) ^ data[i]) & 0xFF]) & 0xFFFFFF;
    return crc;
}

namespace {
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

size_t Encode(const uint8_t* d, size_t len, char* out) {
    size_t o = 0, i = 0;
    for (; i + 3 <= len; i += 3) {
        uint32_t w = (uint32_t(d[i]) << 16) | (uint32_t(d[i + 1]) << 8) | d[i + 2];
        out[o++] = kAlphabet[w >> 18];
        out[o++] = kAlphabet[(w >> 12) & 63];
        out[o++] = kAlphabet[(w >> 6) & 63];
        out[o++] = kAlphabet[w & 63];
    }
    if (i < len) {
        uint32_t w = uint32_t(d[i]) << 16;
        if (i + 1 < len) w |= uint32_t(d[i + 1]) << 8;
        out[o++] = kAlphabet[w >> 18];
        out[o++] = kAlphabet[(w >> 12) & 63];
        out[o++] = i + 1 < len ? kAlphabet[(w >> 6) & 63] : '=';
        out[o++] = '=';
    }
    return o;
}
}  // namespace

ArmorSink::ArmorSink(Sink& below, const std::string& head, const std::string& label, const char* eol)
    : below_(below), label_(label), eol_(eol), crc_(0xB704CE) {
    ok_ = below_.Write(head);
}

bool ArmorSink::Line(const uint8_t* p, size_t n) {
    char text[72];
    size_t len = Encode(p, n, text);
    memcpy(text + len, eol_.data(), eol_.size());
    return ok_ = ok_ && below_.Write(reinterpret_cast<const uint8_t*>(text), len + eol_.size());
}

bool ArmorSink::Write(const uint8_t* data, size_t len) {
    crc_ = Crc24Update(crc_, data, len);
    while (ok_ && len > 0) {
        if (have_ == 0 && len >= 48) {
            // Whole lines straight from the caller's buffer, many at a time.
            size_t lines = len / 48 > 1024 ? 1024 : len / 48;
            block_.resize(lines * (64 + eol_.size()));
            char* o = &block_[0];
            for (size_t i = 0; i < lines; i++) {
                o += Encode(data + i * 48, 48, o);
                memcpy(o, eol_.data(), eol_.size());
                o += eol_.size();
            }
            ok_ = below_.Write(block_);
            data += lines * 48;
            len -= lines * 48;
            continue;
        }
        size_t n = 48 - have_ < len ? 48 - have_ : len;
        memcpy(pending_ + have_, data, n);
        have_ += n;
        data += n;
        len -= n;
        if (have_ == 48) {
            Line(pending_, 48);
            have_ = 0;
        }
    }
    return ok_;
}

bool ArmorSink::Finish() {
    if (have_) Line(pending_, have_);
    have_ = 0;
    uint8_t c[3] = {uint8_t(crc_ >> 16), uint8_t(crc_ >> 8), uint8_t(crc_)};
    char text[8];
    size_t n = Encode(c, 3, text);
    std::string tail = "=" + std::string(text, n) + eol_ + "-----END PGP " + label_ + "-----" + eol_;
    return ok_ = ok_ && below_.Write(tail);
}

bool CanonicalSink::Write(const uint8_t* data, size_t len) {
    const uint8_t* p = data;
    const uint8_t* end = data + len;
    static const uint8_t crlf[2] = {'\r', '\n'};
    while (p < end) {
        const uint8_t* nl = static_cast<const uint8_t*>(memchr(p, '\n', end - p));
        if (!nl) {
            if (!below_.Write(p, end - p)) return false;
            lastCr_ = end[-1] == '\r';
            return true;
        }
        bool cr = nl > p ? nl[-1] == '\r' : lastCr_;
        if (nl > p && !below_.Write(p, nl - p)) return false;
        if (!below_.Write(cr ? crlf + 1 : crlf, cr ? 1 : 2)) return false;
        lastCr_ = false;
        p = nl + 1;
    }
    return true;
}

bool SeekFile(FILE* f, uint64_t pos) {
#ifdef _WIN32
    return _fseeki64(f, static_cast<__int64>(pos), SEEK_SET) == 0;
#else
    return fseeko(f, static_cast<off_t>(pos), SEEK_SET) == 0;
#endif
}

bool FileSize(FILE* f, uint64_t& size) {
#ifdef _WIN32
    if (_fseeki64(f, 0, SEEK_END) != 0) return false;
    __int64 at = _ftelli64(f);
#else
    if (fseeko(f, 0, SEEK_END) != 0) return false;
    off_t at = ftello(f);
#endif
    if (at < 0) return false;
    size = static_cast<uint64_t>(at);
    return SeekFile(f, 0);
}

FILE* CreateTempFile(const std::string& dir, std::string& path, bool scratch) {
    std::string folder = dir;
    if (folder.empty()) {
        for (const char* v : {"TMP", "TEMP", "TMPDIR"}) {
            const char* e = getenv(v);
            if (e && *e) {
                folder = e;
                break;
            }
        }
    }
#ifdef _WIN32
    (void)scratch;
    if (folder.empty()) folder = ".";
    const char sep = '\\';
    unsigned pid = static_cast<unsigned>(_getpid());
#else
    if (folder.empty()) folder = "/tmp";
    const char sep = '/';
    unsigned pid = static_cast<unsigned>(getpid());
#endif
    if (folder.back() != '/' && folder.back() != '\\') folder += sep;
    for (unsigned n = 0; n < 1000; n++) {
        char name[40];
        snprintf(name, sizeof name, "pgp%u-%u.$$$", pid % 100000, n);
        path = folder + name;
#ifdef _WIN32
        HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_TEMPORARY, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS) continue;
            return nullptr;
        }
        CloseHandle(h);
        FILE* f = fopen(path.c_str(), "w+b");
#else
        int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, scratch ? 0600 : 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return nullptr;
        }
        FILE* f = fdopen(fd, "w+b");
        if (!f) close(fd);
#endif
        if (!f) remove(path.c_str());
        return f;
    }
    return nullptr;
}

bool CopyAll(Source& from, Sink& to, bool& writeFailed) {
    Bytes buf(kChunk);
    writeFailed = false;
    size_t n;
    while ((n = from.Read(buf.data(), buf.size())) > 0) {
        if (!to.Write(buf.data(), n)) {
            writeFailed = true;
            return false;
        }
        if (n < buf.size()) break;
    }
    return from.err.kind == StreamError::None;
}

}  // namespace pgp
