import { configure } from '@testing-library/dom';
import { WAIT_MS } from './vitest.waits.mjs';

// The screens' findBy… and waitFor: the same hang guard as vi.waitFor.
configure({ asyncUtilTimeout: WAIT_MS });
