// A folder for the one web build that the run's browser journeys share (see
// test/sign-in/harness.ts): the first journey that needs it builds it there.
import { sharedBuildFolder } from '@ombrail/test-browser';

declare module 'vitest' {
  export interface ProvidedContext {
    webBuildFolder: string;
  }
}

export const { setup, teardown } = sharedBuildFolder('webBuildFolder', 'ombrail-web-build-');
