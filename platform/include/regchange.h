// Grouping registry calls, for a registry that other processes share.
//
// On the device every registry call is durable by itself. This host keeps the
// registry in one file that other processes (scripts, a second instance)
// read and write too, so a program groups the calls of one command: the
// writes between RegBeginChange and RegEndChange reach the file together, and
// the reads between RegBeginReading and RegEndReading see one version of it.
#pragma once

#include "wintypes.h"

// Starts a change: from its first registry call on (an open or a read too),
// the file is this process's until the matching RegEndChange, so another
// process sees all of the change's writes or none. Each call still returns
// its own result. Changes nest; only the outermost end stores. Always
// ERROR_SUCCESS.
LONG RegBeginChange(void);

// Ends a change: ERROR_SUCCESS when every write that succeeded in it is
// stored (durable on return), or the error of the one save, in which case
// none of them is. Ends nothing when no change is open.
LONG RegEndChange(void);

// Ends the change in progress, however deeply nested, storing none of it:
// the file stays as it was, byte for byte. Always ERROR_SUCCESS.
LONG RegDiscardChange(void);

// Starts a reading: every read up to the matching RegEndReading sees the file
// as the first of them found it, so a change another process stores meanwhile
// shows in all of them or in none. Readings nest. Always ERROR_SUCCESS.
LONG RegBeginReading(void);
LONG RegEndReading(void);
