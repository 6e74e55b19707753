// The addon's JavaScript face without a desktop: exports, synchronous argument checks, and the
// promise a valid call answers (rejected here: no desktop means no accessibility right).
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const path = require('node:path');

process.env.SIMDESK_SOCKET = require('./served-desk').noDesktopSocket();  // no desktop
const pruner = require(path.join(process.env.PRUNER_ADDON_DIR, 'sidebar-pruner.node'));

const invalid = { name: 'TypeError', message: '项目名称、绝对路径或桌面项目编号无效。' };
const root = '/Users/mei/Projects/alpha';

test('six functions are exported', () => {
  for (const name of ['inspect', 'remove', 'prepareQuiet', 'commitQuiet', 'cancelQuiet', 'probe'])
    assert.strictEqual(typeof pruner[name], 'function', name);
});

test('invalid arguments throw a TypeError synchronously, with no code', () => {
  const cases = [
    ['inspect with four arguments', () => pruner.inspect('alpha', root, '42', 'x')],
    ['inspect with two', () => pruner.inspect('alpha', root)],
    ['remove with none', () => pruner.remove()],
    ['a number for the name', () => pruner.inspect(42, root, '42')],
    ['an empty name', () => pruner.remove('', root, '42')],
    ['an empty project number', () => pruner.prepareQuiet('alpha', root, '')],
    ['a root with a leading tilde', () => pruner.inspect('alpha', '~/Projects/alpha', '42')],
    ['a relative root', () => pruner.inspect('alpha', 'Projects/alpha', '42')],
    ['a zero byte in the name', () => pruner.inspect('al\0pha', root, '42')],
    ['a zero byte in the root', () => pruner.inspect('alpha', root + '\0/x', '42')],
    ['65537 bytes', () => pruner.inspect('a'.repeat(65537), root, '42')],
    ['65537 bytes of three-byte characters', () => pruner.inspect('项'.repeat(21845) + 'ab', root, '42')],
    ['commitQuiet with no argument', () => pruner.commitQuiet()],
    ['commitQuiet with an empty token', () => pruner.commitQuiet('')],
    ['cancelQuiet with two arguments', () => pruner.cancelQuiet('a', 'b')],
    ['cancelQuiet with an object', () => pruner.cancelQuiet({})],
  ];
  for (const [what, run] of cases) {
    let thrown;
    try {
      const answer = run();
      assert.fail(`${what}: answered ${answer} instead of throwing`);
    } catch (e) {
      thrown = e;
    }
    assert.ok(thrown instanceof TypeError, what);
    assert.strictEqual(thrown.message, invalid.message, what);
    assert.strictEqual(thrown.code, undefined, what);
  }
});

test('65536 bytes are accepted, and a valid call answers a promise', async () => {
  const longest = 'a'.repeat(65536);
  const calls = [
    pruner.inspect(longest, root, '42'),
    pruner.remove('alpha', '/' + 'b'.repeat(65535), '42'),
    pruner.prepareQuiet('项'.repeat(21845) + 'a', root, '42'),  // 65536 bytes of UTF-8
    pruner.commitQuiet('6F9619FF-8B86-4D11-B42D-00C04FC964FF'),
    pruner.cancelQuiet('x'),
  ];
  for (const answer of calls) assert.ok(answer instanceof Promise);
  // Without a desktop the process is not trusted for accessibility: nothing was submitted.
  const settled = await Promise.allSettled(calls);
  for (const outcome of settled) {
    assert.strictEqual(outcome.status, 'rejected');
    assert.ok(outcome.reason instanceof Error);
    assert.strictEqual(outcome.reason.message, '请先允许Corvane使用 macOS「辅助功能」。');
    assert.strictEqual(outcome.reason.code, 'NATIVE_NOT_SUBMITTED');
  }
});
