#include "core/file_io.h"

#include "platform/files.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

fs::path native(const String& path) {
    return fs::path(platform::nativePath(path));
}

// The file a path finally names: links are followed, a relative target from the link's folder,
// so that replacing it keeps the link. A chain too long (or a loop) stays at the path itself.
String finalTarget(const String& path) {
    fs::path p = native(path);
    for (int hop = 0; hop < 40; ++hop) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(p, error))) return platform::ansiPath(p.string());
        const fs::path next = fs::read_symlink(p, error);
        if (error) break;
        p = next.is_absolute() ? next : p.parent_path() / next;
    }
    return path;
}

} // namespace

bool isRegularFile(const String& path) {
    std::error_code error;
    return fs::is_regular_file(native(path), error);
}

void openForReading(std::ifstream& in, const String& path) {
    if (isRegularFile(path)) in.open(platform::nativePath(path), std::ios::in | std::ios::binary);
}

ReplacingFile::ReplacingFile(const String& path) : target_(finalTarget(path)) {}

ReplacingFile::~ReplacingFile() {
    if (!done_) discard();
}

bool ReplacingFile::finish() {
    if (done_) return false;
    if (finished_) return true;
    // Beside the file it replaces: a rename within one folder is one step.
    const fs::path target = native(target_);
    String folder = platform::ansiPath(target.parent_path().string());
    if (!folder.empty() && folder.back() != '/') folder += '/';
    temporary_ = platform::writeFreshFile(folder, "." + platform::ansiPath(target.filename().string()),
                                          content_.str(), target_);
    if (temporary_.empty()) {
        done_ = true;
        return false;
    }
    finished_ = true;
    return true;
}

bool ReplacingFile::commit() {
    if (!finish()) return false;
    done_ = true;
    std::error_code error;
    fs::rename(native(temporary_), native(target_), error);
    if (error) {
        fs::remove(native(temporary_), error);
        return false;
    }
    return true;
}

void ReplacingFile::discard() {
    if (done_) return;
    done_ = true;
    std::error_code error;
    if (finished_) fs::remove(native(temporary_), error);
}
