// A file of the origin's private file system, named by the page for one run's output (run-files.js), opened
// afresh in the worker for synchronous writes: { handle, access }, its bytes from 0. Rejects where the
// browser refuses it (no such storage, or none left), and the store then keeps its output otherwise.
export async function openPrivateFile(name) {
  const root = await navigator.storage.getDirectory();
  const handle = await root.getFileHandle(name, { create: true });
  const access = await handle.createSyncAccessHandle();
  access.truncate(0);
  return { handle, access };
}
