// Byte streams for messages of any size: sources that are read piece by piece
// (files, packet bodies, IDEA CFB, inflate) and sinks that are written piece by
// piece (files, deflate, IDEA CFB, radix-64 armor), so that no layer holds a whole
// message.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "crypto.h"

namespace pgp {

// The first failure along a chain of sources, for the reader at its end to report.
struct StreamError {
    enum Kind { None, Truncated, Inflate, Io } kind = None;
    int depth = 0;  // of the packet found cut short
    void Set(Kind k, int at = 0) {
        if (kind == None) {
            kind = k;
            depth = at;
        }
    }
};

class Source {
public:
    explicit Source(StreamError& e) : err(e) {}
    virtual ~Source() = default;
    // Up to len bytes; fewer only at the end or on a failure (then err is set).
    virtual size_t Read(uint8_t* buf, size_t len) = 0;
    // Exactly len bytes, else false.
    bool ReadExactly(uint8_t* buf, size_t len) { return Read(buf, len) == len; }
    // Reads and drops; the number dropped.
    uint64_t Skip(uint64_t len);
    StreamError& err;
};

class FileSource : public Source {
public:
    FileSource(StreamError& e, FILE* f) : Source(e), f_(f) {}
    size_t Read(uint8_t* buf, size_t len) override;
    // One byte ahead without taking it; -1 at the end.
    int Peek();
private:
    FILE* f_;
    int peeked_ = -1;
};

class MemorySource : public Source {
public:
    MemorySource(StreamError& e, const uint8_t* data, size_t len) : Source(e), p_(data), end_(data + len) {}
    size_t Read(uint8_t* buf, size_t len) override;
private:
    const uint8_t* p_;
    const uint8_t* end_;
};

// A packet body: exactly length bytes of the source below, or all of it when
// the length is open.
class BodySource : public Source {
public:
    BodySource(Source& below, uint64_t length, bool open, int depth)
        : Source(below.err), below_(below), left_(length), open_(open), depth_(depth) {}
    size_t Read(uint8_t* buf, size_t len) override;
    uint64_t Left() const { return left_; }
    bool Open() const { return open_; }
    // Reads past what nobody wanted; false when the body was cut short.
    bool Drain() {
        Skip(open_ ? ~uint64_t(0) : left_);
        return err.kind == StreamError::None;
    }
private:
    Source& below_;
    uint64_t left_;
    bool open_;
    int depth_;
};

// IDEA CFB after PGP's 10-byte prefix, which the caller has checked already.
class CfbSource : public Source {
public:
    CfbSource(Source& below, IdeaCfb& cipher) : Source(below.err), below_(below), cipher_(cipher) {}
    size_t Read(uint8_t* buf, size_t len) override;
private:
    Source& below_;
    IdeaCfb& cipher_;
};

// Raw deflate, any window. The end of the compressed data must be the end of
// the deflate stream; anything else is damage.
class InflateSource : public Source {
public:
    explicit InflateSource(Source& below);
    ~InflateSource() override;
    size_t Read(uint8_t* buf, size_t len) override;
private:
    Source& below_;
    void* z_;
    Bytes in_;
    bool done_ = false, sawInput_ = false;
};

class Sink {
public:
    virtual ~Sink() = default;
    virtual bool Write(const uint8_t* data, size_t len) = 0;
    bool Write(const Bytes& b) { return Write(b.data(), b.size()); }
    bool Write(const std::string& s) { return Write(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }
    // Flushes what a layer holds back; the layer below is not finished.
    virtual bool Finish() { return true; }
};

class FileSink : public Sink {
public:
    explicit FileSink(FILE* f) : f_(f) {}
    using Sink::Write;
    bool Write(const uint8_t* data, size_t len) override;
    uint64_t Written() const { return written_; }
private:
    FILE* f_;
    uint64_t written_ = 0;
};

class BytesSink : public Sink {
public:
    explicit BytesSink(Bytes& b) : b_(b) {}
    using Sink::Write;
    bool Write(const uint8_t* data, size_t len) override {
        b_.insert(b_.end(), data, data + len);
        return true;
    }
private:
    Bytes& b_;
};

// Counts and forwards; a null below only counts.
class CountSink : public Sink {
public:
    explicit CountSink(Sink* below) : below_(below) {}
    using Sink::Write;
    bool Write(const uint8_t* data, size_t len) override {
        count += len;
        return !below_ || below_->Write(data, len);
    }
    uint64_t count = 0;
private:
    Sink* below_;
};

class DeflateSink : public Sink {
public:
    explicit DeflateSink(Sink& below);
    ~DeflateSink() override;
    using Sink::Write;
    bool Write(const uint8_t* data, size_t len) override;
    bool Finish() override;
private:
    bool Run(const uint8_t* data, size_t len, int flush);
    Sink& below_;
    void* z_;
    Bytes out_;
    bool ok_;
};

// PGP's tag-9 body: the 10-byte check prefix, a resync, then the data.
class CfbSink : public Sink {
public:
    CfbSink(Sink& below, const Bytes& key16);
    using Sink::Write;
    bool Write(const uint8_t* data, size_t len) override;
private:
    Sink& below_;
    IdeaCfb cipher_;
    Bytes buf_;
    bool ok_;
};

// Radix-64 lines of 64 characters and the CRC-24 line; END line on Finish.
class ArmorSink : public Sink {
public:
    // head: the BEGIN line and headers, up to and with the empty line. eol: "\n"
    // or "\r\n".
    ArmorSink(Sink& below, const std::string& head, const std::string& label, const char* eol);
    using Sink::Write;
    bool Write(const uint8_t* data, size_t len) override;
    bool Finish() override;
private:
    bool Line(const uint8_t* p, size_t n);
    Sink& below_;
    std::string label_, eol_, block_;
    uint8_t pending_[48];
    size_t have_ = 0;
    uint32_t crc_;
    bool ok_;
};

// Text-mode literals: LF becomes CR LF, an existing CR LF stays.
class CanonicalSink : public Sink {
public:
    explicit CanonicalSink(Sink& below) : below_(below) {}
    using Sink::Write;
    bool Write(const uint8_t* data, size_t len) override;
private:
    Sink& below_;
    bool lastCr_ = false;
};

// MD5 of everything written.
class Md5Sink : public Sink {
public:
    explicit Md5Sink(Md5Context& md) : md_(md) {}
    using Sink::Write;
    bool Write(const uint8_t* data, size_t len) override {
        md_.Update(data, len);
        return true;
    }
private:
    Md5Context& md_;
};

uint32_t Crc24Update(uint32_t crc, const uint8_t* data, size_t len);

// 64-bit file positions on every system.
bool SeekFile(FILE* f, uint64_t pos);
bool FileSize(FILE* f, uint64_t& size);

// A new empty file under a name of its own, in dir when given, else in the
// system's temporary folder; closed and removed (or renamed) by the caller.
// Scratch files are for this user alone; others get the usual permissions.
FILE* CreateTempFile(const std::string& dir, std::string& path, bool scratch = true);

// Copies a source into a sink; false on a failure on either side.
bool CopyAll(Source& from, Sink& to, bool& writeFailed);

}  // namespace pgp
