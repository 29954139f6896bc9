#pragma once
// The functions that the editor's and the emulator's forms of the link library export: the link
// functions of every form, and SendChStart. Include KVFUtil.h or KestroUtil.h rather than this file.

#include "kestro/link/link_functions.h"

// As SendIRStart, with two leading bytes (channel and RF extender id) before the record.
int SendChStart(void* buffer);
