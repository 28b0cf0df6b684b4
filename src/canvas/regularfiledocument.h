#pragma once

#include <QTextDocument>

// A rich text from a project (a shape's description) names the pictures it shows, and Qt would
// open whatever a name points to, on the GUI thread: a FIFO waits for a writer for ever, a device
// never ends. This document reads a picture only from a regular file on this computer
// (regularfile.h), from Qt's resources or from a "data:" URL; any other name (a pipe, a device,
// a socket, a folder, another computer's share, a web address) and any file that holds no
// picture show nothing, and no style sheet it names is read. The text is not changed.
// GUI thread only (the pictures are pixmaps).
class RegularFileDocument : public QTextDocument
{
public:
    explicit RegularFileDocument(QObject *parent = nullptr);

    // What such a document gives for the resource `name` of `type`: a picture for
    // ImageResource (an empty one when there is none to read), an empty text otherwise. Never
    // null, so that Qt reads nothing itself (a text edit's loadResource gives it too).
    static QVariant resourceFor(int type, const QUrl &name);

protected:
    QVariant loadResource(int type, const QUrl &name) override;
};
