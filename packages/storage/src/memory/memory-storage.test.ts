import { describeStorageContract } from '../../test/contract';
import { MemoryStorage } from './memory-storage';

describeStorageContract('MemoryStorage', {
  open: () => new MemoryStorage(),
  appendsBase: true,
  closedMessage: 'MemoryStorage fermé',
  queuedFinishAfterClose: true,
});
