// The grouping calls of regchange.h, on the store's changes and readings.
#include "regchange.h"

#include "registry/host_registry.h"

LONG RegBeginChange(void) {
  host::registry::BeginChange();
  return ERROR_SUCCESS;
}

LONG RegEndChange(void) { return host::registry::EndChange(); }

LONG RegDiscardChange(void) {
  host::registry::DiscardChange();
  return ERROR_SUCCESS;
}

LONG RegBeginReading(void) {
  host::registry::BeginRead();
  return ERROR_SUCCESS;
}

LONG RegEndReading(void) {
  host::registry::EndRead();
  return ERROR_SUCCESS;
}
