// The addon loaded in worker threads as well as on the main thread, against the served Codex:
// one session table for the whole process, and the activation hand-over of a remove made on the
// process's main thread whichever thread called. The tests run in order: in the first two the
// addon is loaded in workers only.
'use strict';
const { describe, test, before, beforeEach, after } = require('node:test');
const assert = require('node:assert');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { Worker } = require('node:worker_threads');
const { servedDesk, presses } = require('./served-desk');

const desk = servedDesk();
const addon = path.join(process.env.PRUNER_ADDON_DIR, 'sidebar-pruner.node');
const alpha = ['alpha', '/Users/mei/Projects/alpha', '42'];
const qw = ['千问实验', '/Users/mei/项目/千问实验', '420'];

// Makes one call of the addon in a new worker thread, which then ends; answers how the call's
// promise settled there, once the worker has ended.
async function inWorker(name, args) {
  const worker = new Worker(
    `const { parentPort, workerData } = require('node:worker_threads');
     const pruner = require(workerData.addon);
     pruner[workerData.name](...workerData.args).then(
       (value) => parentPort.postMessage({ resolved: value }),
       (e) => parentPort.postMessage({ rejected: { message: e.message, code: e.code } }));`,
    { eval: true, workerData: { addon, name, args } });
  const [outcome] = await Promise.all([
    new Promise((resolve) => worker.once('message', resolve)),
    new Promise((resolve, reject) => {
      worker.once('error', reject);
      worker.once('exit', resolve);
    }),
  ]);
  return outcome;
}

// The desktop's log once it shows what the predicate waits for: work the addon does on its own
// threads (a session's expiry) is not tied to any call the test could wait on.
async function logOnce(shows) {
  for (;;) {
    const log = desk.simdesk('log');
    if (shows(log)) return log;
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

describe('the addon in worker threads', () => {
  before(desk.start);
  beforeEach(() => desk.simdesk('reset'));  // the scene afresh; the addon's connection stays
  after(desk.stop);

  test('with no environment on the main thread, a remove from a worker is refused', async () => {
    const outcome = await inWorker('remove', alpha);
    assert.deepStrictEqual(outcome, {
      rejected: { message: '请保持Corvane窗口可见后重试。', code: 'NATIVE_NOT_SUBMITTED' },
    });
    const log = desk.simdesk('log');
    assert.doesNotMatch(log, /sidebar-pruner (yieldActivation|activateFrom|activate) /);
    assert.match(desk.simdesk('dump', 'codex'), /#cx-li-alpha/);
    assert.strictEqual(presses(log, 'cx-confirm-alpha-remove'), 0);
  });

  test('a session prepared by a worker that has ended expires all the same', { timeout: 30000 }, async () => {
    const { resolved: token } = await inWorker('prepareQuiet', qw);
    assert.match(token, /^[0-9A-F-]{36}$/);
    assert.match(desk.simdesk('dump', 'codex'), /移除 千问实验？/);
    desk.simdesk('advance', '31');
    await logOnce((log) => presses(log, 'cx-confirm-qw-cancel') === 1);
    assert.doesNotMatch(desk.simdesk('dump', 'codex'), /移除 千问实验？/);
  });

  test('a session prepared in a worker is committed from the main thread', async () => {
    const { resolved: token } = await inWorker('prepareQuiet', qw);
    const pruner = require(addon);  // the main thread's environment, loaded only now
    assert.strictEqual(await pruner.commitQuiet(token), undefined);
    assert.doesNotMatch(desk.simdesk('dump', 'codex'), /#cx-li-qw/);
    assert.strictEqual(presses(desk.simdesk('log'), 'cx-confirm-qw-remove'), 1);
  });

  test('with the addon on the main thread, a remove from a worker is handed over there', async () => {
    assert.deepStrictEqual(await inWorker('remove', alpha), { resolved: undefined });
    assert.match(desk.simdesk('log'), /sidebar-pruner activateFrom pid=500 codex 300 0 -> 0/);
    assert.doesNotMatch(desk.simdesk('dump', 'codex'), /#cx-li-alpha/);
  });

  // A worker ended mid-call leaves its calls running on their own threads, and the process may
  // end while they do: nothing they read may be destroyed as it exits (the sanitized build sees
  // a read of what was).
  test('calls still running when the process ends read nothing it has destroyed', () => {
    desk.simdesk('show', 'cx-menu-alpha');  // an open menu: each inspect waits 12 s for it to close
    const host = `
      const { Worker } = require('node:worker_threads');
      const worker = new Worker(
        \`const { parentPort, workerData } = require('node:worker_threads');
         const pruner = require(workerData.addon);
         for (let i = 0; i < 8; ++i) pruner.inspect(...workerData.alpha);
         parentPort.postMessage('calling');\`,
        { eval: true, workerData: { addon: process.argv[1], alpha: ${JSON.stringify(alpha)} } });
      worker.once('message', () => worker.terminate());`;
    const child = spawnSync(process.execPath, ['-e', host, addon], { encoding: 'utf8' });
    assert.strictEqual(child.stderr, '');
    assert.strictEqual(child.status, 0);
  });
});
