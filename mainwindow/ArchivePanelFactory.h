#pragma once
// Makes the contents pane's archive panel (archivedriver's TArchiveView)
// and links it to the contents controller, which cannot include it.

#include "contents/ArchivePanelLink.h"

TArchivePanelLink MakeArchivePanel(QWidget* host, TArchivePanelEvents events);
