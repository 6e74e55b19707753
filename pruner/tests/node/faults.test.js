// The addon's Node-API error paths, through its fault build (napi_faults.h): whichever call of
// Node-API fails, loading either gives the five functions or throws, a call either answers a
// promise or throws, and every promise is settled, or the host hears of its outcome as an
// uncaught exception. Each case runs in a node process of its own.
'use strict';
const { describe, test, before, after } = require('node:test');
const assert = require('node:assert');
const { spawnSync } = require('node:child_process');
const { servedDesk, noDesktopSocket } = require('./served-desk');

const cannotStart = '无法开始 Codex 项目操作。';
const untrusted = '请先允许Corvane使用 macOS「辅助功能」。';

// Loads the fault build with the given faults, makes one call (if any) and reports, one line
// each: how loading went, how the call went, how its promise settled, any uncaught exception.
const host = `
  const say = (line) => process.stdout.write(line + '\\n');
  const report = (how, e) => say(how + ' ' + e.name + ' ' + e.code + ' ' + e.message);
  process.on('uncaughtException', (e) => report('uncaught', e));
  let pruner;
  try {
    pruner = require(process.env.PRUNER_FAULTS_ADDON);
    say('loaded ' + Object.getOwnPropertyNames(pruner).join(' '));
  } catch (e) {
    report('load threw', e);
  }
  const [name, ...args] = JSON.parse(process.argv[1]);
  if (pruner && name) {
    let answer;
    try {
      answer = pruner[name](...args);
    } catch (e) {
      report('call threw', e);
    }
    if (answer !== undefined)
      answer.then((value) => say('resolved ' + value), (e) => report('rejected', e));
  }`;

function run(faults, call, socket) {
  const env = { ...process.env, PRUNER_NAPI_FAULTS: faults };
  env.SIMDESK_SOCKET = socket || noDesktopSocket();
  const child = spawnSync(process.execPath, ['-e', host, JSON.stringify(call)], {
    env,
    encoding: 'utf8',
  });
  assert.strictEqual(child.stderr, '', `${faults}: stderr`);
  assert.strictEqual(child.status, 0, `${faults}: status`);
  return child.stdout.trim().split('\n');
}

const loaded = 'loaded inspect remove prepareQuiet commitQuiet cancelQuiet probe';
const inspect = ['inspect', 'alpha', '/Users/mei/Projects/alpha', '42'];

test('a failure while loading throws, and nothing is exported', () => {
  const loadThrew = `load threw Error undefined ${cannotStart}`;
  const cases = [
    'napi_create_threadsafe_function@1',  // the function back to this thread
    'napi_create_threadsafe_function@2',  // the way onto the main thread
    'napi_unref_threadsafe_function@1',
    'napi_unref_threadsafe_function@2',
    'napi_create_string_utf8@1',
    'napi_set_instance_data',
    'napi_define_properties',
  ];
  for (const faults of cases) assert.deepStrictEqual(run(faults, []), [loadThrew], faults);
  assert.deepStrictEqual(run('', []), [loaded]);
});

test('a failure before the promise is given throws at once', () => {
  const callThrew = `call threw Error undefined ${cannotStart}`;
  const cases = [
    'napi_get_cb_info',
    'napi_get_instance_data',
    'napi_ref_threadsafe_function',
    'napi_create_promise',
  ];
  for (const faults of cases) assert.deepStrictEqual(run(faults, inspect), [loaded, callThrew], faults);
});

test('a rejection that cannot be made or given reaches the host as an uncaught exception', () => {
  // Without a desktop the call is rejected: not trusted for accessibility.
  const uncaught = `uncaught Error NATIVE_NOT_SUBMITTED ${untrusted}`;
  for (const faults of ['napi_create_error', 'napi_reject_deferred', 'napi_create_string_utf8@3'])
    assert.deepStrictEqual(run(faults, inspect), [loaded, uncaught], faults);
  assert.deepStrictEqual(run('', inspect), [loaded, `rejected Error NATIVE_NOT_SUBMITTED ${untrusted}`]);
});

describe('against a served Codex', () => {
  const desk = servedDesk();
  before(desk.start);
  after(desk.stop);

  test('a result that cannot be given rejects instead', () => {
    const cancel = ['cancelQuiet', '6F9619FF-8B86-4D11-B42D-00C04FC964FF'];  // nothing to cancel
    assert.deepStrictEqual(run('', cancel, desk.socket), [loaded, 'resolved undefined']);
    const interrupted = 'rejected Error NATIVE_NOT_SUBMITTED Codex 项目移除已中断。';
    for (const faults of ['napi_resolve_deferred', 'napi_get_undefined'])
      assert.deepStrictEqual(run(faults, cancel, desk.socket), [loaded, interrupted], faults);
  });
});
