// Directory listings into list boxes, the pieces a file dialog is built
// from: DlgDirList, DlgDirSelect and LB_DIR.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>

#include "platform/internal/dialog_internal.h"
#include "platform/internal/window_internal.h"

namespace platform::detail {
namespace {

// The buffers of these calls hold 128 bytes.
constexpr std::size_t kPathBuffer = 128;

// '*' is any run of characters, '?' one; case does not matter, as it did
// not on the disks the patterns were written for.
bool WildMatch(QStringView pattern, QStringView name) {
    qsizetype p = 0;
    qsizetype n = 0;
    qsizetype star = -1;
    qsizetype mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() &&
            (pattern[p] == u'?' || pattern[p].toCaseFolded() == name[n].toCaseFolded())) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            star = p++;
            mark = n;
        } else if (star >= 0) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*') {
        ++p;
    }
    return p == pattern.size();
}

bool Matches(const QString& pattern, const QString& name) {
    if (WildMatch(pattern, name)) {
        return true;
    }
    // "x.*" also takes names without an extension, so "*.*" takes them all.
    return pattern.endsWith(QStringLiteral(".*")) && !name.contains(u'.') &&
           WildMatch(QStringView(pattern).chopped(2), name);
}

bool FilesWanted(UINT fileType) {
    return !(fileType & DDL_EXCLUSIVE) || !(fileType & (DDL_DIRECTORY | DDL_DRIVES));
}

void CopyOut(const QString& text, char* out) {
    const QByteArray bytes = QFile::encodeName(text);
    const std::size_t n =
        std::min<std::size_t>(static_cast<std::size_t>(bytes.size()), kPathBuffer - 1);
    std::memcpy(out, bytes.constData(), n);
    out[n] = '\0';
}

// Splits a path into the directory to list and the pattern.
void SplitPath(QString path, QString* dir, QString* pattern) {
    path.replace(u'\\', u'/');
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString last = path.mid(slash + 1);
    // The prefix keeps its slash, so that "/x" lists the root.
    const QString prefix = slash < 0 ? QStringLiteral(".") : path.left(slash + 1);
    if (last.isEmpty()) {
        *dir = prefix;
        *pattern = QStringLiteral("*.*");
    } else if (last.contains(u'*') || last.contains(u'?')) {
        *dir = prefix;
        *pattern = last;
    } else if (QFileInfo(path).isDir()) {
        *dir = path;
        *pattern = QStringLiteral("*.*");
    } else {
        *dir = prefix;
        *pattern = last;
    }
}

}  // namespace

int ListDirectory(HWND list, UINT fileType, const QString& pattern) {
    const QDir here = QDir::current();
    // By name whatever the list box does, so a listing is always the same.
    const QFileInfoList entries =
        here.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                           QDir::Name | QDir::IgnoreCase);
    QStringList files;
    QStringList dirs;
    for (const QFileInfo& e : entries) {
        if (e.isDir()) {
            dirs.append(e.fileName());
        } else if (e.isFile() && Matches(pattern, e.fileName())) {
            files.append(e.fileName());
        }
    }
    int last = static_cast<int>(LB_ERR);
    const auto add = [&](const QString& text, ItemKind kind) {
        const int at = ListAddItem(list, text, kind);
        if (at >= 0) {
            last = at;
        }
    };
    if (FilesWanted(fileType)) {
        for (const QString& f : files) {
            add(f, ItemKind::File);
        }
    }
    if (fileType & DDL_DIRECTORY) {
        if (!here.isRoot()) {
            add(QStringLiteral("[..]"), ItemKind::Directory);
        }
        for (const QString& d : dirs) {
            add(QLatin1Char('[') + d + QLatin1Char(']'), ItemKind::Directory);
        }
    }
    // DDL_DRIVES: this system has no drive letters to offer.
    return last;
}

}  // namespace platform::detail

using namespace platform::detail;

int DlgDirList(HWND dlg, char* path, int idListBox, int idStaticPath, UINT fileType) {
    if (path == nullptr) {
        return FALSE;
    }
    const std::size_t length = strnlen(path, kPathBuffer);
    if (length == kPathBuffer) {
        return FALSE;  // no terminator where there must be one
    }
    HWND list;
    if (idListBox != 0) {
        list = GetDlgItem(dlg, idListBox);
        if (!list) {
            return FALSE;
        }
    }
    QString dir;
    QString pattern;
    SplitPath(QFile::decodeName(QByteArray(path, static_cast<qsizetype>(length))), &dir, &pattern);
    const QFileInfo info(dir);
    if (!info.isDir() || !info.isReadable() || !info.isExecutable() ||
        !QDir::setCurrent(info.absoluteFilePath())) {
        return FALSE;
    }
    CopyOut(pattern, path);
    if (list) {
        ListReset(list);
        ListDirectory(list, fileType, pattern);
    }
    if (idStaticPath != 0) {
        if (const HWND path = GetDlgItem(dlg, idStaticPath)) {
            SetWindowText(path, ToAnsi(QDir::currentPath()).c_str());
        }
    }
    return TRUE;
}

BOOL DlgDirSelect(HWND dlg, char* out, int idListBox) {
    if (out == nullptr) {
        return FALSE;
    }
    out[0] = '\0';
    QString text;
    ItemKind kind = ItemKind::Text;
    if (!ListSelection(GetDlgItem(dlg, idListBox), &text, &kind)) {
        return FALSE;
    }
    // Items the program added itself say nothing of what they are; their
    // brackets do.
    const bool bracketed = text.size() >= 2 && text.startsWith(u'[') && text.endsWith(u']');
    const bool directory = kind == ItemKind::Directory || (kind == ItemKind::Text && bracketed);
    if (directory) {
        text = (bracketed ? text.mid(1, text.size() - 2) : text) + QLatin1Char('/');
    }
    CopyOut(text, out);
    return directory ? TRUE : FALSE;
}
