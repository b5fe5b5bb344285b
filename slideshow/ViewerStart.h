#pragma once
// The "/VIEWER" start: hands the file to a running viewer when there is one,
// else opens the viewer window in this process and runs it until it closes.

#include <QStringList>

// arguments: "/VIEWER" and the file (already normalised).
void RunViewer(const QStringList& arguments);
