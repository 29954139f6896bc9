#pragma once
// The link functions that every form of the link library exports (C++ linkage, each synchronous on
// the caller's thread). The library's one link serves one call at a time: a call made while another
// thread is inside one returns kLinkBusy (4) at once, touching no port (RebootKestro -1,
// CompressCapable false, ConnectError 0); so does every call but SendIRStop and ConnectError while a
// started send holds the link. Results of the int functions: 0 done, 1 no remote answered
// on any port, 2 the remote answered wrongly or the transfer failed, 3 the local file cannot be
// opened, kLinkBusy. Include the header of a form (KVFUtil.h, KestroUtil.h, KestroUtil44.h) rather
// than this file.

#include "kestro/link/link_types.h"

// "q kvf": whether the remote's configuration was changed there, its size and its date and time.
int GetKVFInfo(bool* modified, unsigned long* size, int* year, int* month, int* day, int* hour,
               int* minute, int* second);
// "cap <item>": the two capability words of an item (the editor asks for "kvf"). The item must be
// short and free of control characters, else the result is 2 and no port is touched.
int GetCapabilities(char* item, unsigned long* capability1, unsigned long* capability2);
// "possible <item>": the capability word that a configuration of the item may carry.
int GetCapCapabilities(char* item, unsigned long* capable);
// Sends a configuration file to the remote.
int DownloadKVF(const char* path, bool (*progress)(int phase, unsigned long bytes));
// Receives the remote's configuration into a file (at most 8 MiB; more gives 2).
int UploadKVF(const char* path, bool (*progress)(int phase, unsigned long bytes));
// Has the remote learn an IR code into `code`, which must hold the form's receive capacity (1032
// bytes in KVFUtil and the 44-export form, 1248 in KestroUtil). 0 when a code with at least one
// burst pair arrived, 2 when none did, 1 when no remote was found.
int LearnIR(void* code, int value);
// Sends an IR code record (8-byte header and up to 256 burst pairs) for the remote to send until
// SendIRStop. The port stays open, and a send that started (0) holds the link until SendIRStop.
int SendIRStart(void* code);
// Stops a started send and closes the port: 0 when the command was written, else 1.
int SendIRStop();
// Sets *statuses to the library's array of ten port states of the last search (a copy taken under the
// link's lock, rewritten by the next ConnectError only); returns the port count.
int ConnectError(TConnect** statuses);
// Reboots the remote and waits for its prompt: the port slot, or -1.
int RebootKestro(bool unused);
