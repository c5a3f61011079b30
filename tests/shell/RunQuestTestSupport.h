// A stand-in interpreter for the Run tests: a shell script that writes the
// folder it was started in and its arguments, one per line, into files once
// it has them all.
#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTest>

class StandInInterpreter {
public:
    // Makes `<folder>/<name>` (executable) that records into `<folder>/args.txt`.
    StandInInterpreter(const QString& folder, const QString& name = QStringLiteral("zak"))
        : m_program(folder + QLatin1Char('/') + name), m_record(folder + QStringLiteral("/args.txt"))
        , m_folderRecord(folder + QStringLiteral("/cwd.txt"))
    {
        QFile script(m_program);
        if (script.open(QIODevice::WriteOnly)) {
            script.write("#!/bin/sh\n"
                         "out='" + m_record.toUtf8() + "'\n"
                         "pwd -P > '" + m_folderRecord.toUtf8() + "'\n"
                         ": > \"$out.part\"\n"
                         "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$out.part\"; done\n"
                         "mv \"$out.part\" \"$out\"\n");
            script.close();
        }
        script.setPermissions(script.permissions() | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    }

    const QString& Program() const { return m_program; }

    // The arguments of the run, waiting up to ten seconds for them; a list
    // holding only "<no run>" when nothing was recorded.
    QStringList WaitForArguments() const
    {
        QElapsedTimer clock;
        clock.start();
        while (!QFileInfo::exists(m_record) && clock.elapsed() < 10000)
            QTest::qWait(20);
        QFile file(m_record);
        if (!file.open(QIODevice::ReadOnly))
            return {QStringLiteral("<no run>")};
        QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        if (!lines.isEmpty() && lines.back().isEmpty())
            lines.removeLast();
        file.close();
        QFile::remove(m_record);
        return lines;
    }

    // The folder the last run started in (its real path), read after WaitForArguments.
    QString StartFolder() const
    {
        QFile file(m_folderRecord);
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("<no run>");
        return QString::fromUtf8(file.readAll()).trimmed();
    }

    // True when a run recorded something within the given time.
    bool RanWithin(int milliseconds) const
    {
        QTest::qWait(milliseconds);
        return QFileInfo::exists(m_record);
    }

private:
    QString m_program;
    QString m_record;
    QString m_folderRecord;
};
