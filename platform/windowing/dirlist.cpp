// Directory listings into list boxes and names in controls, the pieces a
// file dialog is built from: DlgDirList, DlgDirSelect, LB_DIR and the
// file-name texts.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>

#include "platform/windowing/internal/dialog_internal.h"
#include "platform/windowing/internal/window_internal.h"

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
        // A star in the pattern is a star even where the name holds one.
        if (p < pattern.size() && pattern[p] == u'*') {
            star = p++;
            mark = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == u'?' || pattern[p].toCaseFolded() == name[n].toCaseFolded())) {
            ++p;
            ++n;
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
void SplitPath(QString path, bool backslashSeparates, QString* dir, QString* pattern) {
    if (backslashSeparates) {
        path.replace(u'\\', u'/');
    }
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
    // Dot files are this system's hidden ones: listed only when asked for.
    const QDir::Filters hidden = (fileType & DDL_HIDDEN) ? QDir::Hidden : QDir::Filters();
    const QFileInfoList entries =
        here.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot | hidden,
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

namespace {

using namespace platform::detail;

QString DecodeName(const std::string& bytes) {
    return QFile::decodeName(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

std::string EncodeName(const QString& name) {
    return QFile::encodeName(name).toStdString();
}

// Lists what path names and leaves its pattern in *pattern; false, with
// nothing changed, when the directory cannot be read or a list box that
// was asked for is missing.
bool ListPath(HWND dlg, const QString& path, bool backslashSeparates, QString* pattern,
              int idListBox, int idStaticPath, UINT fileType) {
    HWND list;
    if (idListBox != 0) {
        list = GetDlgItem(dlg, idListBox);
        if (!list) {
            return false;
        }
    }
    QString dir;
    SplitPath(path, backslashSeparates, &dir, pattern);
    const QFileInfo info(dir);
    if (!info.isDir() || !info.isReadable() || !info.isExecutable() ||
        !QDir::setCurrent(info.absoluteFilePath())) {
        return false;
    }
    if (list) {
        ListReset(list);
        ListDirectory(list, fileType, *pattern);
    }
    if (idStaticPath != 0) {
        if (const HWND shown = GetDlgItem(dlg, idStaticPath)) {
            SetControlUnicodeText(shown, QDir::currentPath());
        }
    }
    return true;
}

// The selected entry as a name, "name/" for a directory; false and "" for
// a file or no selection (*directory tells which).
bool SelectedEntry(HWND dlg, int idListBox, QString* out, bool* directory) {
    out->clear();
    *directory = false;
    QString text;
    ItemKind kind = ItemKind::Text;
    if (!ListSelection(GetDlgItem(dlg, idListBox), &text, &kind)) {
        return false;
    }
    // Items the program added itself say nothing of what they are; their
    // brackets do.
    const bool bracketed = text.size() >= 2 && text.startsWith(u'[') && text.endsWith(u']');
    *directory = kind == ItemKind::Directory || (kind == ItemKind::Text && bracketed);
    *out = *directory ? (bracketed ? text.mid(1, text.size() - 2) : text) + QLatin1Char('/') : text;
    return true;
}

}  // namespace

int DlgDirList(HWND dlg, char* path, int idListBox, int idStaticPath, UINT fileType) {
    if (path == nullptr) {
        return FALSE;
    }
    const std::size_t length = strnlen(path, kPathBuffer);
    if (length == kPathBuffer) {
        return FALSE;  // no terminator where there must be one
    }
    QString pattern;
    if (!ListPath(dlg, QFile::decodeName(QByteArray(path, static_cast<qsizetype>(length))), true,
                  &pattern, idListBox, idStaticPath, fileType)) {
        return FALSE;
    }
    CopyOut(pattern, path);
    return TRUE;
}

int DlgDirList(HWND dlg, std::string* path, int idListBox, int idStaticPath, UINT fileType) {
    // A name holds no NUL; one here would cut the path short unseen.
    if (path == nullptr || path->find('\0') != std::string::npos) {
        return FALSE;
    }
    QString pattern;
    if (!ListPath(dlg, DecodeName(*path), false, &pattern, idListBox, idStaticPath, fileType)) {
        return FALSE;
    }
    *path = EncodeName(pattern);
    return TRUE;
}

BOOL DlgDirSelect(HWND dlg, char* out, int idListBox) {
    if (out == nullptr) {
        return FALSE;
    }
    QString text;
    bool directory = false;
    SelectedEntry(dlg, idListBox, &text, &directory);
    CopyOut(text, out);
    return directory ? TRUE : FALSE;
}

BOOL DlgDirSelect(HWND dlg, std::string* out, int idListBox) {
    if (out == nullptr) {
        return FALSE;
    }
    QString text;
    bool directory = false;
    SelectedEntry(dlg, idListBox, &text, &directory);
    *out = EncodeName(text);
    return directory ? TRUE : FALSE;
}

BOOL SetDlgItemFileName(HWND dlg, int id, const std::string& name) {
    const HWND control = GetDlgItem(dlg, id);
    return control && SetControlUnicodeText(control, DecodeName(name)) ? TRUE : FALSE;
}

std::string GetDlgItemFileName(HWND dlg, int id) {
    QString text;
    const HWND control = GetDlgItem(dlg, id);
    return control && ControlUnicodeText(control, &text) ? EncodeName(text) : std::string();
}
