// Whether the server now serves another build of the page than the one this tab runs. A tab left open
// across an update asks for files of its own build's folder, which the new build no longer has: the way
// on is a reload, and the page says so where this is the cause.

// The folder of this build's files (v-… in scripts/web-build.sh), which index.html names.
const ourBuild = new URL(".", import.meta.url).pathname.split("/").at(-2);

// -> Promise<boolean>: true only where the server's index.html names another build's folder. Asked of
// the server itself, past the browser's cache; false where it cannot be asked (offline, say).
export async function pageUpdated() {
  try {
    const response = await fetch(new URL("../", import.meta.url), { cache: "no-cache" });
    if (!response.ok) return false;
    const named = /<script type="module" src="([^"/]+)\/app\.js">/.exec(await response.text());
    return !!named && named[1] !== ourBuild;
  } catch {
    return false;
  }
}
