// One command's writes as one change of the registry, and its reads as one reading.
#include <regchange.h>

#include "app/app_state.h"
#include "store/softkey_store.h"

// On the device every registry write is durable by itself. The host keeps the
// registry in one file that other processes read and write too, so the writes
// of one command reach it together, in one save, when the command ends.
void BeginStoreChange() { RegBeginChange(); }

BOOL EndStoreChange() {
  const LONG result = RegEndChange();
  if (result == ERROR_SUCCESS) return TRUE;
  appState.lastRegResult = result;
  return FALSE;
}

void DiscardStoreChange() { RegDiscardChange(); }

// Likewise the reads of one start-up: the home screen and the four fields come
// from one version of the file, not partly from the one before a change that
// another program stored meanwhile.
void BeginStoreRead() { RegBeginReading(); }
void EndStoreRead() { RegEndReading(); }
