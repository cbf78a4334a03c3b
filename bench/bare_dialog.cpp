// The reference for start-up: a plain Qt dialog of the main dialog's size with a few widgets
// of the same kinds and texts, and nothing of the layers but the first-paint probe.
#include "platform/afx/qt/paintprobe.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    AfxInstallFirstPaintProbe();

    QDialog dialog;
    dialog.setWindowTitle("IP Configuration");
    // The main dialog's size in pixels with its font mapping on this system; the benchmark
    // prints both sizes.
    dialog.setFixedSize(BARE_DIALOG_WIDTH, BARE_DIALOG_HEIGHT);

    auto* host = new QGroupBox("Host Information", &dialog);
    host->setGeometry(5, 0, 367, 158);
    auto* hostLabel = new QLabel("Host Name ", host);
    hostLabel->setGeometry(10, 20, 160, 16);
    auto* hostName = new QLabel("bench.example.test", host);
    hostName->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    hostName->setGeometry(175, 18, 185, 20);

    auto* adapter = new QGroupBox("Ethernet Adapter Information", &dialog);
    adapter->setGeometry(5, 158, 367, 276);
    auto* combo = new QComboBox(adapter);
    combo->addItem("eth0");
    combo->setGeometry(175, 15, 185, 22);
    auto* addressLabel = new QLabel("IP Address ", adapter);
    addressLabel->setGeometry(10, 45, 160, 16);
    auto* address = new QLabel("192.168.77.100", adapter);
    address->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    address->setGeometry(175, 43, 160, 20);

    const char* captions[] = {"确定", "释放[&s]", "刷新[&n]", "全部释放[&a]", "全部刷新[&w]"};
    int x = 10;
    for (const char* caption : captions)
    {
        auto* button = new QPushButton(QString::fromUtf8(caption), &dialog);
        button->setGeometry(x, BARE_DIALOG_HEIGHT - 32, 68, 24);
        x += 72;
    }
    return dialog.exec() == QDialog::Accepted ? 0 : 1;
}
