#include "core/uBox.h"

#include <QMessageBox>

void InfoBox(const QString& text)
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("Info"), text, QMessageBox::Ok);
    box.exec();
}
