#include "platform/files.h"

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Closes now; false when the close reported an error (data that did not reach the disk).
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

} // namespace

bool readRegularFile(const String& path, std::string& bytes) {
    bytes.clear();
    // Non-blocking: opening a FIFO must not wait for a writer; the type is checked on what was
    // opened, so nothing can be swapped in between.
    Descriptor fd(::open(nativePath(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) return false;
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.append(buffer, std::size_t(n));
    }
    return true;
}

String writeFreshFile(const String& folder, const String& stem, std::string_view bytes,
                      const String& replaces) {
    struct stat old {};
    const bool keep = !replaces.empty() && ::stat(nativePath(replaces).c_str(), &old) == 0;
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<int> pick(0, int(sizeof letters) - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        String path = folder + stem + ".";
        for (int k = 0; k < 8; ++k) path += letters[pick(random)];
        path += ".tmp";
        const std::string native = nativePath(path);
        Descriptor fd(::open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666));
        if (fd.get() < 0) {
            if (errno == EEXIST) continue;
            return String();
        }
        bool ok = true;
        for (std::size_t done = 0; ok && done < bytes.size();) {
            const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0)
                ok = false;
            else
                done += std::size_t(n);
        }
        if (ok && keep) {
            // The permission bits only: a set-id bit of a file someone else owns must not land
            // on the saver's own file. A group the user is not in stays the user's own, as a new
            // file's would. Both are kept where they can be: a file system without modes (a FAT
            // stick) keeps its own, and the content still counts.
            (void)::fchown(fd.get(), uid_t(-1), old.st_gid);
            (void)::fchmod(fd.get(), old.st_mode & 0777);
        }
        // On disk before it replaces anything: a crash must not leave an empty file in its place.
        ok = ok && ::fsync(fd.get()) == 0;
        ok = fd.close() && ok;
        if (ok) return path;
        ::unlink(native.c_str());
        return String();
    }
    return String();
}

} // namespace platform
