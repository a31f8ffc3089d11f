// One command's writes as one change of the registry, and its reads as one reading.
#include "app/app_state.h"
#include "registry/host_registry.h"
#include "store/softkey_store.h"

// On the device every registry write is durable by itself. The host keeps the
// registry in one file that other processes read and write too, so the writes
// of one command reach it together, in one save, when the command ends.
void BeginStoreChange() { host::registry::BeginChange(); }

BOOL EndStoreChange() {
  const LONG result = host::registry::EndChange();
  if (result == ERROR_SUCCESS) return TRUE;
  appState.lastRegResult = result;
  return FALSE;
}

// Likewise the reads of one start-up: the home screen and the four fields come
// from one version of the file, not partly from the one before a change that
// another program stored meanwhile.
void BeginStoreRead() { host::registry::BeginRead(); }
void EndStoreRead() { host::registry::EndRead(); }
