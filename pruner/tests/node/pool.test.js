// The host's libuv pool stays free while calls of the addon run: as many calls as the pool has
// threads are held inside the desktop's greeting (a desktop that accepts and never answers),
// and a small file read of the host still completes. Then the desktop goes away and every call
// is rejected as with no desktop at all.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'pruner-pool-'));
process.on('exit', () => fs.rmSync(dir, { recursive: true, force: true }));

// A socket that takes the addon's connections, reads their greeting and answers nothing; says
// when `count` connections have greeted.
function silentDesktop(socket, count) {
  const connections = [];
  let greeted;
  const allGreeted = new Promise((resolve) => (greeted = resolve));
  const server = net.createServer((connection) => {
    connections.push(connection);
    connection.once('data', () => {
      connection.greeted = true;
      if (connections.filter((c) => c.greeted).length === count) greeted();
    });
  });
  return {
    listening: new Promise((resolve) => server.listen(socket, resolve)),
    allGreeted,
    close() {
      server.close();
      for (const c of connections) c.destroy();
    },
  };
}

test('a file read completes while the pool\'s worth of calls waits on the desktop', { timeout: 30000 }, async () => {
  const poolThreads = Number(process.env.UV_THREADPOOL_SIZE || 4);
  const socket = path.join(dir, 'desk.sock');
  const desktop = silentDesktop(socket, poolThreads);
  await desktop.listening;
  process.env.SIMDESK_SOCKET = socket;
  const pruner = require(path.join(process.env.PRUNER_ADDON_DIR, 'sidebar-pruner.node'));

  const calls = [];
  for (let i = 0; i < poolThreads; ++i)
    calls.push(pruner.inspect('alpha', '/Users/mei/Projects/alpha', '42'));
  await desktop.allGreeted;  // every call is now inside its operation, waiting on the desktop
  const small = path.join(dir, 'small.txt');
  fs.writeFileSync(small, 'small\n');
  assert.strictEqual(await fs.promises.readFile(small, 'utf8'), 'small\n');

  desktop.close();
  const settled = await Promise.allSettled(calls);
  for (const outcome of settled) {
    assert.strictEqual(outcome.status, 'rejected');
    assert.strictEqual(outcome.reason.message, '请先允许Corvane使用 macOS「辅助功能」。');
    assert.strictEqual(outcome.reason.code, 'NATIVE_NOT_SUBMITTED');
  }
});
