#include "core/file_io.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

bool isRegularFile(const String& path) {
    std::error_code error;
    return fs::is_regular_file(fs::path(platform::nativePath(path)), error);
}

void openForReading(std::ifstream& in, const String& path) {
    if (isRegularFile(path)) in.open(platform::nativePath(path), std::ios::in | std::ios::binary);
}

ReplacingFile::ReplacingFile(const String& path) : path_(path), temporary_(path + ".tmp") {
    out_.open(platform::nativePath(temporary_), std::ios::out | std::ios::binary | std::ios::trunc);
}

ReplacingFile::~ReplacingFile() {
    if (!done_) discard();
}

bool ReplacingFile::finish() {
    if (done_) return false;
    if (finished_) return true;
    if (!out_.is_open()) {
        done_ = true;
        return false;
    }
    out_.flush();
    bool ok = out_.good();
    out_.close();
    ok = ok && !out_.fail();
    if (!ok) {
        std::error_code error;
        fs::remove(fs::path(platform::nativePath(temporary_)), error);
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
    fs::rename(fs::path(platform::nativePath(temporary_)), fs::path(platform::nativePath(path_)), error);
    if (error) {
        fs::remove(fs::path(platform::nativePath(temporary_)), error);
        return false;
    }
    return true;
}

void ReplacingFile::discard() {
    if (done_) return;
    done_ = true;
    const bool created = out_.is_open() || finished_;
    out_.close();
    std::error_code error;
    if (created) fs::remove(fs::path(platform::nativePath(temporary_)), error);
}
