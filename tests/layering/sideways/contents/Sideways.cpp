#include "archivedriver/ArchiveDriver.h"
#include "platform/ProfileFile.h"
