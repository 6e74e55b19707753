// The addon in a node process against the Codex scene served on a socket: promise results,
// rejection codes, one quiet prepare and commit, one remove.
'use strict';
const { describe, test, before, after } = require('node:test');
const assert = require('node:assert');
const path = require('node:path');
const { servedDesk, presses } = require('./served-desk');

const desk = servedDesk();
const simdesk = desk.simdesk;

// The hooks belong to a suite, not to the file: a file's own `after` hook waits for an empty
// event loop on some node versions, which the server's pipe never gives.
describe('the addon against a served Codex', () => {
  before(desk.start);
  after(desk.stop);

  const alphaRoot = '/Users/mei/Projects/alpha';
  const qwRoot = '/Users/mei/项目/千问实验';
  let pruner;

  test('inspect resolves with undefined, or rejects with a code', async () => {
    pruner = require(path.join(process.env.PRUNER_ADDON_DIR, 'sidebar-pruner.node'));
    assert.strictEqual(await pruner.inspect('alpha', alphaRoot, '42'), undefined);
    await assert.rejects(pruner.inspect('gamma', '/Users/mei/gamma', '9'), (e) => {
      assert.ok(e instanceof Error);
      assert.strictEqual(e.message, 'Codex 窗口尚未显示该项目，请展开侧栏。');
      assert.strictEqual(e.code, 'NATIVE_PROJECT_NOT_VISIBLE');
      return true;
    });
    await assert.rejects(pruner.inspect('alpha', alphaRoot, '420'), {
      message: 'Codex 项目行的编号已变化。',
      code: 'NATIVE_NOT_SUBMITTED',
    });
  });

  test('a quiet removal is prepared, committed once, and then expired', async () => {
    const token = await pruner.prepareQuiet('千问实验', qwRoot, '420');
    assert.match(token, /^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$/);
    assert.match(simdesk('dump', 'codex'), /移除 千问实验？/);
    assert.strictEqual(await pruner.commitQuiet(token), undefined);
    assert.doesNotMatch(simdesk('dump', 'codex'), /#cx-li-qw/);
    await assert.rejects(pruner.commitQuiet(token), {
      message: 'Codex 的原项目确认已过期。',
      code: 'NATIVE_NOT_SUBMITTED',
    });
    assert.strictEqual(await pruner.cancelQuiet(token), undefined);
    const log = simdesk('log');
    assert.strictEqual(presses(log, 'cx-confirm-qw-remove'), 1);
    assert.strictEqual(presses(log, 'cx-confirm-qw-cancel'), 0);
    assert.doesNotMatch(log, /sidebar-pruner (activate|activateFrom|postMouse|postKey) /);
  });

  test('remove takes activation from the host, presses the confirmation and resolves', async () => {
    // Corvane, the host the addon runs in, is frontmost: the hand-over runs on this thread.
    assert.strictEqual(await pruner.remove('alpha', alphaRoot, '42'), undefined);
    assert.match(simdesk('log'), /sidebar-pruner activateFrom pid=500 codex 300 0 -> 0/);
    const shown = simdesk('dump', 'codex');
    assert.doesNotMatch(shown, /#cx-li-alpha/);
    assert.match(shown, /#cx-li-beta/);
    assert.strictEqual(presses(simdesk('log'), 'cx-confirm-alpha-remove'), 1);
  });
});
