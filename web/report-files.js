// The files that reports stream into, in the origin's private file system, which every tab of the page
// shares. Each run's file has a name of its own, and the tab that offers it for download holds a lock of
// that name for as long as it does; the browser lets every lock of a tab go when the tab closes. So a tab
// removes its own earlier file, and any other that no tab holds, but never one another tab offers.
// Without Web Locks no tab could tell another's file from a leftover, and the leftovers would stay on disk
// for good: there the page writes no file, and the report is kept in memory, as where there is no
// private file system.

const prefix = "report-";
const lockName = (name) => `loopgraph ${name}`;

let held = null;  // { name, release } of this tab's file

// Holds the lock named after a file until release() is called: resolves with release once the lock is
// held, and rejects where the browser refuses the request.
function hold(name) {
  return new Promise((granted, refused) => {
    navigator.locks.request(lockName(name), () => new Promise((release) => granted(release))).catch(refused);
  });
}

async function removeUnheld(root) {
  const names = [];
  for await (const name of root.keys()) if (name.startsWith(prefix)) names.push(name);
  for (const name of names) {
    await navigator.locks.request(lockName(name), { ifAvailable: true }, async (lock) => {
      // A cancelled run's worker may hold its file a moment longer: it goes at a later sweep.
      if (lock) await root.removeEntry(name).catch(() => {});
    });
  }
}

export const reportFiles = {
  // { name, why }: the name of a new file for the next run's report, with this tab's earlier one and the
  // leftovers of closed tabs removed; or a null name where the page gives the report no file, and why.
  async next() {
    if (!navigator.storage?.getDirectory) return { name: null, why: null };  // the plain case: no private file system
    if (!navigator.locks) return { name: null, why: "this browser has no Web Locks, which keep one tab's report file from another's removal" };
    try {
      const root = await navigator.storage.getDirectory();
      if (held) {
        // Ours, and still held, so no other tab's sweep is at it.
        await root.removeEntry(held.name).catch(() => {});
        held.release();
        held = null;
      }
      await removeUnheld(root);
      const name = `${prefix}${crypto.randomUUID()}.txt`;
      held = { name, release: await hold(name) };
      return { name, why: null };
    } catch (error) {
      return { name: null, why: `the report's file in the browser's storage could not be set up (${error.name})` };
    }
  },
};
