/*
 * Converts QString paths to the file system's byte encoding with QFile::encodeName and back with
 * decodeName, so the byte-based SamePath and CanonicalPath rules of uPathCompare can compare and
 * key them.
 */
#include "core/uSameFile.h"

#include "core/uPathCompare.h"

#include <QByteArray>
#include <QFile>

std::string LocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString FromLocalPath(std::string_view path)
{
    return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

bool SameFile(const QString& a, const QString& b) { return SamePath(LocalPath(a), LocalPath(b)); }

bool SameFile(const QString& a, std::string_view b) { return SamePath(LocalPath(a), b); }

QString FileIdentity(const QString& path) { return FromLocalPath(CanonicalPath(LocalPath(path))); }
