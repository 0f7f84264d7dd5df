import {
  Alert,
  Avatar,
  AvatarStack,
  Badge,
  BookCover,
  Breadcrumb,
  Button,
  Card,
  Chip,
  EmptyState,
  GoalRing,
  Icon,
  ICON_NAMES,
  IconButton,
  Kbd,
  Logo,
  Menu,
  Modal,
  Pagination,
  Progress,
  Skeleton,
  StatusDot,
  Stepper,
  SyncIndicator,
  Tabs,
  Toast,
} from '../../src';

/** Every base piece once, the type specimen and the icon set: the page saved as a picture. */
export function Specimen() {
  return (
    <div className="om-root" id="specimen">
      <div className="om-wrap">
        <div className="om-between">
          <Logo />
          <SyncIndicator state="syncing" detail="3 scènes" />
        </div>
        <section className="om-stack" id="type">
          <p className="om-overline">Inter et Literata</p>
          <h1 className="om-h1">Le manuscrit avance</h1>
          <p>
            Texte courant en Inter, <em>son italique</em> et <strong>son gras</strong>.
          </p>
          <p className="om-serif" style={{ fontSize: 19, lineHeight: '32px' }}>
            « Il était une fois, dans la vallée, une maison que personne n’habitait plus. » <em>Literata italique.</em>
          </p>
        </section>
        <div className="om-row">
          <Button icon="plus">Nouvelle scène</Button>
          <Button variant="secondary">Annuler</Button>
          <Button variant="soft" iconRight="chevron-down">
            Trier
          </Button>
          <Button variant="ghost">Plus tard</Button>
          <Button variant="danger" loading>
            Supprimer
          </Button>
          <IconButton icon="settings" label="Réglages" />
          <Kbd>⌘K</Kbd>
        </div>
        <div className="om-row">
          <Badge>Neutre</Badge>
          <Badge tone="primary" dot>
            Primaire
          </Badge>
          <Badge tone="success" icon="check">
            Fini
          </Badge>
          <Badge tone="warning">Attention</Badge>
          <Badge tone="danger">Erreur</Badge>
          {(['idea', 'draft', 'revised', 'final'] as const).map((status) => (
            <StatusDot key={status} status={status} />
          ))}
          <Chip defaultSelected>Nuit</Chip>
          <Chip onRemove={() => undefined}>Marseille</Chip>
        </div>
        <div className="om-row">
          <Avatar name="Anne Carson" color="presence-1" online ring />
          <AvatarStack people={[{ name: 'Ana' }, { name: 'Ben Ode' }, { name: 'Chloé' }, { name: 'Dan' }, { name: 'Eve' }]} />
          <GoalRing value={640} goal={1000} />
          <div style={{ width: 200 }}>
            <Progress value={40} />
          </div>
          <div style={{ width: 120 }}>
            <BookCover title="Les Ombres" author="A. Carson" tone="plum" scanned />
          </div>
          <BookCover title="Court" tone="sage" size="sm" />
        </div>
        <div className="om-row" style={{ alignItems: 'flex-start' }}>
          <Card title="Cette semaine" sub="12 séances">
            <Skeleton width={200} />
            <Skeleton circle height={32} />
          </Card>
          <Menu label="Options" items={[{ group: 'Vue' }, { label: 'Grille', icon: 'layout-grid', check: true }, '-', { label: 'Supprimer', icon: 'trash-2', danger: true, kbd: '⌫' }]} />
        </div>
        <Alert tone="warning" title="Hors ligne">
          Vos modifications sont enregistrées sur cet appareil.
        </Alert>
        <Toast tone="success" actionLabel="Annuler" onClose={() => undefined}>
          Scène déplacée
        </Toast>
        <Tabs items={[{ id: 'a', label: 'Texte' }, { id: 'b', label: 'Notes', count: 3 }]} label="Vues" />
        <Breadcrumb items={[{ label: 'Roman', href: '#p' }, { label: 'Partie 1', href: '#c' }, 'Scène 4']} />
        <Pagination page={5} pages={10} />
        <Stepper steps={['Compte', 'Projet', 'Fin']} current={1} />
        <EmptyState title="Aucune scène">Commencez par écrire la première.</EmptyState>
        <Modal inline title="Quitter ?" onClose={() => undefined} actions={<Button>Quitter</Button>}>
          Le texte est enregistré.
        </Modal>
        <div className="om-row" id="icons">
          {ICON_NAMES.map((name) => (
            <Icon key={name} name={name} />
          ))}
        </div>
      </div>
    </div>
  );
}
