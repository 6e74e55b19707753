// A host's TypeScript caller as an ES module, compiled with --strict against the installed
// package and run: an argument refused at once, and a call's rejection with its code.
import { inspect, PrunerError, PrunerErrorCode } from "sidebar-pruner";

declare const console: { log(line: string): void };  // node's, without node's own types

try {
  void inspect("alpha", "Projects/alpha", "42");
  console.log("accepted a relative root");
} catch (e) {
  console.log(`threw ${(e as Error).name}`);
}

inspect("alpha", "/Users/mei/Projects/alpha", "42").then(
  () => console.log("resolved"),
  (e: unknown) => {
    const code: PrunerErrorCode = (e as PrunerError).code;
    console.log(`rejected ${code}`);
  },
);
