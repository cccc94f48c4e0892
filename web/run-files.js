// The files that a run's outputs stream into, in the origin's private file system, which every tab of the
// page shares: its report (report-ID.txt) and its graph.png (graph-ID.png), which the page offers as files
// kept on disk rather than in the browser's memory. Each run has an id of its own, and the tab that
// offers its files holds a lock of that id for as long as it does; the browser lets every lock of a tab go
// when the tab closes. So a tab removes its own earlier files, and any other that no tab holds, but never
// one another tab offers. Without Web Locks no tab could tell another's files from leftovers, and the
// leftovers would stay on disk for good: there the page writes no file, and keeps the outputs in memory,
// as where there is no private file system.

const names = /^(report|graph)-(.+)\.(txt|png)$/;
const lockName = (id) => `loopgraph run ${id}`;

let held = null;  // { id, release } of this tab's run

// Holds the lock of a run until release() is called: resolves with release once the lock is held, and
// rejects where the browser refuses the request.
function hold(id) {
  return new Promise((granted, refused) => {
    navigator.locks.request(lockName(id), () => new Promise((release) => granted(release))).catch(refused);
  });
}

async function removeUnheld(root) {
  const found = new Map();  // id -> its files
  for await (const name of root.keys()) {
    const match = names.exec(name);
    if (match) found.set(match[2], [...(found.get(match[2]) ?? []), name]);
  }
  for (const [id, files] of found) {
    await navigator.locks.request(lockName(id), { ifAvailable: true }, async (lock) => {
      // A cancelled run's worker may hold its files a moment longer: they go at a later sweep.
      if (lock) for (const name of files) await root.removeEntry(name).catch(() => {});
    });
  }
}

export const runFiles = {
  // { report, picture, why }: the names of new files for the next run's report and graph.png, with this
  // tab's earlier ones and the leftovers of closed tabs removed; or null names where the page gives the
  // outputs no files, and why (null where there is simply no private file system).
  async next() {
    const none = (why) => ({ report: null, picture: null, why });
    if (!navigator.storage?.getDirectory) return none(null);
    if (!navigator.locks) return none("this browser has no Web Locks, which keep one tab's report file from another's removal");
    try {
      const root = await navigator.storage.getDirectory();
      if (held) {
        // Ours, and still held, so no other tab's sweep is at them.
        for (const name of [`report-${held.id}.txt`, `graph-${held.id}.png`]) await root.removeEntry(name).catch(() => {});
        held.release();
        held = null;
      }
      await removeUnheld(root);
      const id = crypto.randomUUID();
      held = { id, release: await hold(id) };
      return { report: `report-${id}.txt`, picture: `graph-${id}.png`, why: null };
    } catch (error) {
      return none(`the report's file in the browser's storage could not be set up (${error.name})`);
    }
  },
};
