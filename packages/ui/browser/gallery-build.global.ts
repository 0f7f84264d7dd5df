// A folder for the one gallery build that the run's gallery files share (see
// gallery.ts): the first file that needs it builds it there.
import { sharedBuildFolder } from '@ombrail/test-browser';

declare module 'vitest' {
  export interface ProvidedContext {
    galleryBuildFolder: string;
  }
}

export const { setup, teardown } = sharedBuildFolder('galleryBuildFolder', 'ombrail-ui-gallery-build-');
