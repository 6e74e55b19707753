// The Codex scene served on a socket of its own for the addon's node tests, and what they read
// from it. The server goes with the test process on every way out: the suite's end, a failed
// hook, an exception (and if the process is killed outright, the server sees its parent end and
// stops).
'use strict';
const { spawn, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

function servedDesk(sceneName = 'codex-main.json') {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'pruner-node-'));
  const socket = path.join(dir, 'desk.sock');
  const scene = path.join(process.env.CORVANE_SCENES_DIR, sceneName);
  let server;

  const desk = {
    socket,
    // Serves the scene and points the addon at it (the socket is read when the addon loads).
    async start() {
      server = spawn(process.env.SIMDESK_BIN, ['serve', scene, '--socket', socket], {
        stdio: ['ignore', 'pipe', 'pipe'],
      });
      server.stderr.pipe(process.stderr);
      await new Promise((resolve, reject) => {
        server.on('error', reject);
        server.on('exit', (status) => reject(new Error(`simdesk ended with ${status}`)));
        server.stdout.on('data', (chunk) => {
          if (chunk.toString().includes('simdesk: serving')) resolve();
        });
      });
      process.env.SIMDESK_SOCKET = socket;
    },
    simdesk(...args) {
      return execFileSync(process.env.SIMDESK_BIN, ['--socket', socket, ...args], {
        encoding: 'utf8',
      });
    },
    stop() {
      if (server && server.exitCode === null && server.signalCode === null) server.kill('SIGTERM');
      fs.rmSync(dir, { recursive: true, force: true });
    },
  };
  process.on('exit', desk.stop);
  return desk;
}

// AXPress requests on the node with this key, in the desktop's log.
// A socket nothing serves: the addon pointed at it finds no desktop and answers as without the
// accessibility right, on every system (with SIMDESK_SOCKET cleared, the addon on a Mac would
// drive the real desktop).
function noDesktopSocket() {
  return path.join(os.tmpdir(), `simdesk-no-desktop-${process.pid}.sock`);
}

function presses(log, key) {
  return log.split('\n').filter((line) => line.includes(`[${key}] AXPress`)).length;
}

module.exports = { servedDesk, presses, noDesktopSocket };
