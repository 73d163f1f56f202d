// The registry store file; see registry_store.h.
