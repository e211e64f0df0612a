/*
 * Finds the running executable's path, hands it out whole to a caller's buffer or cut down to its
 * folder, and separately creates a Qt application for drawing without windows. Both path functions
 * ask ExecutablePath afresh on each call.
 */
#include "platform/system/module.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

std::string ExecutablePath() {
    // /proc/self/exe gives the file system's own bytes; Qt's answer is the
    // fallback where /proc is missing.
    std::string buf(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    // readlink adds no NUL and cuts a long path silently, so a result that fills the buffer may be
    // incomplete and is not used.
    if (n > 0 && static_cast<std::size_t>(n) < buf.size()) {
        buf.resize(static_cast<std::size_t>(n));
        return buf;
    }
    if (QCoreApplication::instance() != nullptr) {
        return QCoreApplication::applicationFilePath().toLocal8Bit().toStdString();
    }
    return {};
}

}  // namespace

DWORD GetModuleFileName(HINSTANCE /*instance*/, char* out, DWORD size) {
    if (out == nullptr || size == 0) {
        return 0;
    }
    const std::string path = ExecutablePath();
    // One byte is kept for the NUL: size 5 copies "/usr" from "/usr/bin/x".
    const std::size_t n = std::min<std::size_t>(path.size(), size - 1);
    std::memcpy(out, path.data(), n);
    out[n] = '\0';
    return static_cast<DWORD>(n);
}

std::string ProgramDirectory() {
    const std::string path = ExecutablePath();
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return {};
    }
    // The root folder keeps its '/'.
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

void EnsureDrawingSupport() {
    if (QCoreApplication::instance() != nullptr) {
        return;
    }
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    // QGuiApplication keeps references to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "quillmar";
    static char* argv[] = {name, nullptr};
    static QGuiApplication application(argc, argv);
}
