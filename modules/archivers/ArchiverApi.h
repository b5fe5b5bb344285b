#pragma once
// The C interface of the archiver modules (libUnlha32.so, libcab32.so,
// libTar32.so, libUnarj32j.so, libunrar32.so, libUnzip32.so, libZip32j.so,
// libIsh32.so). The binding loads a module with dlopen and looks these names
// up with dlsym; nothing else of a module is visible.
//
// Strings are NUL-terminated bytes in the system code page. A module runs one
// command at a time; calls are expected from one thread.

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ARC_API __attribute__((visibility("default")))

typedef void* HWND;
typedef uintptr_t HARC;

// Called with state 0 when a file begins, 1 while it is written, 2 when it
// ends and 5 when a file to be compressed is announced. The answer decides
// whether the module goes on (see the module's ArcCallbackCancels).
typedef int (*TArcCallback)(HWND window, unsigned message, unsigned state, void* progressInfo);

enum { ARC_STATE_BEGIN = 0, ARC_STATE_PROGRESS = 1, ARC_STATE_END = 2, ARC_STATE_ANNOUNCE = 5 };

// One archive entry, 558 bytes, little-endian. Callers pass a 560-byte buffer.
typedef struct TArcEntryInfo {
  uint32_t dwOriginalSize;
  uint32_t dwCompressedSize;
  uint32_t dwCRC;
  uint32_t uFlag;
  uint32_t uOSType;
  uint16_t wRatio;  // compressed size per mille of the original size
  uint16_t wDate;   // MS-DOS date
  uint16_t wTime;   // MS-DOS time
  char szFileName[513];
  char dummy1[3];
  char szAttribute[8];  // "ASHR", '-' where an attribute is absent
  char szMode[8];       // compression method text
} TArcEntryInfo;

typedef struct TArcProgressInfo {
  uint32_t dwFileSize;
  uint32_t dwWriteSize;
  char szSourceFileName[513];
  char dummy1[3];
  char szDestFileName[513];
  char dummy[3];
} TArcProgressInfo;

#define ARC_ENTRY_INFO_SIZE 558
#define ARC_PROGRESS_MESSAGE 0x0400   // the message number passed to the progress callback
#define ARC_OPEN_TOLERANT 0x8000000u  // open-mode bit: keep going past a broken header
#define ARC_ATTRIBUTE_READONLY 0x01
#define ARC_ATTRIBUTE_HIDDEN 0x02
#define ARC_ATTRIBUTE_SYSTEM 0x04
#define ARC_ATTRIBUTE_DIRECTORY 0x10
#define ARC_ATTRIBUTE_ARCHIVE 0x20

// Result codes of the command exports (0 is success).
#define ARC_ERROR_WARNING 0x8000
#define ARC_ERROR_COMMAND 0x8001      // unknown command or switch, missing argument
#define ARC_ERROR_NOT_ARCHIVE 0x8002  // missing or unreadable archive
#define ARC_ERROR_BROKEN 0x8003       // corrupt, truncated or unsupported data
#define ARC_ERROR_CRC 0x8004          // data does not match its checksum
#define ARC_ERROR_WRITE 0x8005        // a file or the archive could not be written
#define ARC_ERROR_UNSAFE_NAME 0x8006  // an entry would leave the destination
#define ARC_ERROR_CANCELLED 0x8007    // the progress callback asked to stop
#define ARC_ERROR_NO_FILES 0x8008     // nothing matched the names given
#define ARC_ERROR_BUSY 0x8009         // another command is running
#define ARC_ERROR_FOLDER 0x800A       // missing destination or base folder
#define ARC_ERROR_SKIPPED 0x800B      // some entries were left out (existing files kept)

#define ARC_DECLARE_VERSION(P)          \
  ARC_API uint16_t P##GetVersion(void); \
  ARC_API int P##GetRunning(void);      \
  ARC_API int P(HWND window, const char* cmdLine, char* output, uint32_t outputSize);
#define ARC_DECLARE_CURSOR(P)         \
  ARC_API int P##GetCursorMode(void); \
  ARC_API int P##SetCursorMode(int mode);
#define ARC_DECLARE_LISTING(P)                                                  \
  ARC_API int P##CheckArchive(const char* file, int mode);                      \
  ARC_API int P##GetFileCount(const char* file);                                \
  ARC_API int P##SetOwnerWindowEx(HWND window, TArcCallback callback);          \
  ARC_API int P##KillOwnerWindowEx(HWND window);                                \
  ARC_API HARC P##OpenArchive(HWND window, const char* file, uint32_t mode);    \
  ARC_API int P##FindFirst(HARC archive, const char* pattern, void* entryInfo); \
  ARC_API int P##FindNext(HARC archive, void* entryInfo);                       \
  ARC_API int P##CloseArchive(HARC archive);
#define ARC_DECLARE_ATTRIBUTE(P) ARC_API int P##GetAttribute(HARC archive);
#define ARC_DECLARE_ARCHIVE_TYPE(P) ARC_API int P##GetArchiveType(const char* file);

// libUnlha32.so
ARC_DECLARE_VERSION(Unlha)
ARC_DECLARE_CURSOR(Unlha)
ARC_DECLARE_LISTING(Unlha)
ARC_DECLARE_ATTRIBUTE(Unlha)
// libcab32.so
ARC_DECLARE_VERSION(Cab)
ARC_DECLARE_LISTING(Cab)
ARC_DECLARE_ATTRIBUTE(Cab)
// libTar32.so
ARC_DECLARE_VERSION(Tar)
ARC_DECLARE_LISTING(Tar)
ARC_DECLARE_ARCHIVE_TYPE(Tar)
// libUnarj32j.so
ARC_DECLARE_VERSION(Unarj)
ARC_DECLARE_CURSOR(Unarj)
ARC_DECLARE_LISTING(Unarj)
// libunrar32.so
ARC_DECLARE_VERSION(Unrar)
ARC_DECLARE_LISTING(Unrar)
// libUnzip32.so
ARC_DECLARE_VERSION(UnZip)
ARC_DECLARE_LISTING(UnZip)
ARC_DECLARE_ATTRIBUTE(UnZip)
// libZip32j.so
ARC_DECLARE_VERSION(Zip)
// libIsh32.so
ARC_API uint16_t IshGetVersion(void);

// Archive-type codes of TarGetArchiveType.
#define ARC_TAR_TYPE_NONE 0
#define ARC_TAR_TYPE_TAR 1
#define ARC_TAR_TYPE_GZIP 2       // tar.gz
#define ARC_TAR_TYPE_BZIP2 3      // tar.bz2
#define ARC_TAR_TYPE_COMPRESS 4   // tar.Z
#define ARC_TAR_TYPE_GZIP_FILE 5  // a gzip file that holds no tar
#define ARC_TAR_TYPE_BZIP2_FILE 6

#ifdef __cplusplus
}
static_assert(offsetof(TArcEntryInfo, wRatio) == 20);
static_assert(offsetof(TArcEntryInfo, szFileName) == 26);
static_assert(offsetof(TArcEntryInfo, szAttribute) == 542);
static_assert(offsetof(TArcEntryInfo, szMode) == 550);
static_assert(sizeof(TArcEntryInfo) <= 560);
static_assert(offsetof(TArcProgressInfo, szDestFileName) == 524);
#endif
