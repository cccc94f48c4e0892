// Lighthouse's accessibility, best-practices and SEO audits of the page, in headless Chromium, as a
// static host serves it: build/web on a free port of 127.0.0.1, with the headers of its _headers file.
//   node tests/web/lighthouse.mjs [URL] [--json]
// prints each category's score (0 to 100) and every audit that failed; with a URL it audits that page
// instead, and --json prints the same as one JSON object, for tests/web/lighthouse_test.py. Lighthouse
// and chrome-launcher come from tests/web/package.json, installed by scripts/web-test.sh into
// build/web-test-npm (LOOPGRAPH_NPM names another); the browser is CHROME_PATH or chromium on PATH.
import { existsSync, readFileSync, statSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { delimiter, dirname, extname, join, normalize, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const npm = resolve(process.env.LOOPGRAPH_NPM ?? join(root, 'build/web-test-npm'));
const page = join(root, 'build/web');
const categories = ['accessibility', 'best-practices', 'seo'];

const args = process.argv.slice(2);
const json = args.includes('--json');
const url = args.find((arg) => arg !== '--json');

// What stops the audit itself, as against a score below 100: exit status 2, after the browser is ended.
class Failure extends Error {}
function fail(message) {
  throw new Failure(message);
}

function chromiumPath() {
  if (process.env.CHROME_PATH) return process.env.CHROME_PATH;
  for (const folder of (process.env.PATH ?? '').split(delimiter)) {
    const candidate = join(folder, 'chromium');
    if (folder && existsSync(candidate)) return candidate;
  }
  return fail('no chromium on PATH, and CHROME_PATH is not set');
}

async function fromNpm(name, entry) {
  const file = join(npm, 'node_modules', name, entry);
  if (!existsSync(file)) fail(`${name} is missing: no ${file} (npm ci --prefix build/web-test-npm, from tests/web/package.json)`);
  return import(pathToFileURL(file).href);
}

// The rules of a _headers file: a path pattern ("/*" for every path, "/v-…/*" for one folder) alone on
// a line, then its headers indented under it. Every rule whose pattern matches adds its headers.
function headerRules(text) {
  const rules = [];
  for (const line of text.split('\n')) {
    if (!line.trim() || line.trim().startsWith('#')) continue;
    if (!/^\s/.test(line)) rules.push({ pattern: line.trim(), headers: [] });
    else if (rules.length) {
      const colon = line.indexOf(':');
      rules.at(-1).headers.push([line.slice(0, colon).trim(), line.slice(colon + 1).trim()]);
    }
  }
  return rules;
}

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
  '.svg': 'image/svg+xml', '.png': 'image/png', '.txt': 'text/plain; charset=utf-8', '.ttf': 'font/ttf',
  '.webmanifest': 'application/manifest+json', '.json': 'application/json',
};

function serve(folder) {
  const headersFile = join(folder, '_headers');
  const rules = existsSync(headersFile) ? headerRules(readFileSync(headersFile, 'utf8')) : [];
  const server = createServer((request, response) => {
    let path = '';
    try {
      path = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    } catch {
      // a malformed address is answered as a missing file
    }
    const file = normalize(join(folder, path.endsWith('/') ? path + 'index.html' : path));
    if (!path || !file.startsWith(folder + '/') || !existsSync(file) || !statSync(file).isFile() || file.endsWith('/_headers')) {
      response.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
      return;
    }
    for (const { pattern, headers } of rules) {
      const matches = pattern.endsWith('*') ? path.startsWith(pattern.slice(0, -1)) : path === pattern;
      if (matches) for (const [name, value] of headers) response.setHeader(name, value);
    }
    response.setHeader('Content-Type', types[extname(file)] ?? 'application/octet-stream');
    response.end(request.method === 'HEAD' ? undefined : readFileSync(file));
  });
  return new Promise((ready) => server.listen(0, '127.0.0.1', () => ready(server)));
}

async function audit() {
  const { default: lighthouse } = await fromNpm('lighthouse', 'core/index.js');
  const chromeLauncher = await fromNpm('chrome-launcher', 'dist/index.js');

  const server = url ? null : await serve(page);
  const target = url ?? `http://127.0.0.1:${server.address().port}/`;
  const profile = await mkdtemp(join(tmpdir(), 'loopgraph-lighthouse-'));
  let chrome;
  try {
    // The network is closed but for this machine: nothing in the background reaches out, and
    // --no-sandbox only where Chromium refuses to start without it, as root.
    const flags = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'];
    if (process.getuid?.() === 0) flags.push('--no-sandbox');
    chrome = await chromeLauncher.launch({ chromePath: chromiumPath(), chromeFlags: flags, userDataDir: profile,
      logLevel: 'silent' });
    const result = await lighthouse(target, { port: chrome.port, onlyCategories: categories, logLevel: 'error',
      output: 'json' });
    const report = result?.lhr;
    if (!report) fail(`Lighthouse returned no report for ${target}`);
    if (report.runtimeError) fail(`Lighthouse could not audit ${target}: ${report.runtimeError.code}: ${report.runtimeError.message}`);

    const scores = {};
    const failed = [];
    for (const id of categories) {
      const category = report.categories[id];
      scores[id] = category.score === null ? null : Math.round(category.score * 100);
      for (const ref of category.auditRefs) {
        const audit = report.audits[ref.id];
        // null is an audit that does not apply here, or one for a person to check by hand.
        if (audit.scoreDisplayMode === 'error' || (audit.score !== null && audit.score < 1)) {
          const items = audit.details?.items ?? [];
          failed.push({
            category: id, id: audit.id, title: audit.title, weight: ref.weight, score: audit.score,
            display: audit.displayValue ?? audit.errorMessage ?? '',
            nodes: items.map((item) => item.node?.selector ?? item.node?.snippet ?? item.url ?? item.source?.url)
              .filter(Boolean),
          });
        }
      }
    }
    if (json) {
      console.log(JSON.stringify({ lighthouse: report.lighthouseVersion, browser: report.environment.hostUserAgent,
        url: target, scores, failed, warnings: report.runWarnings }));
    } else {
      console.log(`Lighthouse ${report.lighthouseVersion} on ${target}, ${report.environment.hostUserAgent}`);
      for (const warning of report.runWarnings) console.log(`warning: ${warning}`);
      for (const id of categories) console.log(`${id}: ${scores[id]}`);
      for (const audit of failed) {
        console.log(`failed: ${audit.category} / ${audit.id} (weight ${audit.weight}, score ${audit.score}): ` +
          `${audit.title}${audit.display ? ` (${audit.display})` : ''}`);
        for (const node of audit.nodes) console.log(`    ${node}`);
      }
    }
  } finally {
    await chrome?.kill();
    server?.close();
    await rm(profile, { recursive: true, force: true });
  }
}

try {
  await audit();
} catch (error) {
  if (!(error instanceof Failure)) throw error;
  console.error(`lighthouse.mjs: ${error.message}`);
  process.exitCode = 2;
}
